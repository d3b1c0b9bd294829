#pragma once

#include <optional>
#include <string>
#include <vector>

#include "image_list.h"
#include "system_icon_source.h"

// An image list that hands out the system icon of a file path, copying each distinct system
// icon into itself once, so it holds only the icons really shown.
class TImageListEx : public TImageList {
    Q_OBJECT

  public:
    // A null source means the platform's.
    explicit TImageListEx(QObject* parent = nullptr, SystemIconSource* source = nullptr);
    explicit TImageListEx(QSize image_size, QObject* parent = nullptr,
                          SystemIconSource* source = nullptr);

    // Index in this list of the system icon for the path, added on first use; -1 when none.
    int IconIndexOfFile(const std::string& path);
    // Index in this list of a system icon, added on first use; -1 for a negative system index
    // or an icon that cannot be added.
    int IndexOfSystemIcon(int system_index);
    // Appends a copy of a system icon; the new index, or -1 when it cannot be added.
    int AddSystemIcon(int system_index);
    // Sets up the bookkeeping of copied system icons if it is not there yet.
    void NeedSystemList();

    void Loaded() override;

    int LoadedCount() const { return FLoadedCount; }
    bool HasSystemList() const { return FSystemIndexes.has_value(); }

  private:
    // The image index is kept, not derived from its position: images appended by anyone else
    // can then never make a system index answer with someone else's image.
    struct CopiedIcon {
        int system_index;
        int image_index;
    };

    SystemIconSource& source_;
    int FLoadedCount = 0;
    std::optional<std::vector<CopiedIcon>> FSystemIndexes;
};
