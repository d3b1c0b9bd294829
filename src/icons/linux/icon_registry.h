#pragma once

#include <QIcon>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

// Distinct icons by name, each given the next system index the first time it loads; an index
// keeps its icon for the life of the process, so every list may rely on it.
class IconRegistry {
  public:
    using Loader = std::function<QIcon(const std::string& name)>;

    explicit IconRegistry(Loader loader);

    // -1 when the icon does not load; such a name is not registered, so a later call retries.
    int IndexOf(const std::string& name);
    // Null for an index never handed out.
    QIcon Icon(int index);
    // Drops the loaded icons but keeps every index, for when the GUI goes away before we do;
    // an icon asked for again is loaded again.
    void ReleaseIcons();

  private:
    struct Slot {
        std::string name;
        QIcon icon;
    };

    Loader loader_;
    std::vector<Slot> slots_;
    std::unordered_map<std::string, int> index_of_name_;
};
