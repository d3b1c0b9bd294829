#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "desktop_entry_index.h"
#include "icon_registry.h"
#include "system_icon_source.h"

// System icons of a Linux desktop: the icon of the desktop entry whose program is the file,
// else the generic program icon. A path's answer is remembered until the desktop entries change,
// so asking again on every repaint costs a few stat calls and a hash probe.
class DesktopIconSource final : public SystemIconSource {
  public:
    // data_dirs in order of precedence; search_path is the PATH for programs given by name.
    DesktopIconSource(std::vector<std::string> data_dirs, std::string search_path);

    int SystemIconIndexOfFile(const std::string& path) override;
    QIcon SystemIcon(int system_index) override;

    // See IconRegistry::ReleaseIcons.
    void ReleaseIcons() { icons_.ReleaseIcons(); }

  private:
    DesktopEntryIndex entries_;
    IconRegistry icons_;
    std::unordered_map<std::string, int> index_of_path_;
};
