/*
 * Turns a file path into an icon registry index: the entry index supplies the Icon value and the
 * registry loads it, else the generic program icon. Answers are cached per path and dropped
 * whenever Refresh rebuilds the entries.
 */
#include "desktop_icon_source.h"

#include <utility>

#include "icon_loader.h"

// entries_ is declared before icons_, so it copies data_dirs before the lambda moves the list
// away.
DesktopIconSource::DesktopIconSource(std::vector<std::string> data_dirs, std::string search_path)
    : entries_(data_dirs, std::move(search_path)),
      icons_([dirs = std::move(data_dirs)](const std::string& name) {
          return LoadDesktopIcon(name, dirs);
      }) {}

int DesktopIconSource::SystemIconIndexOfFile(const std::string& path) {
    if (entries_.Refresh()) {
        index_of_path_.clear();
    }
    if (const auto found = index_of_path_.find(path); found != index_of_path_.end()) {
        return found->second;
    }
    int index = -1;
    if (const std::optional<std::string> icon = entries_.IconOf(path)) {
        index = icons_.IndexOf(DesktopIconName(*icon));
    }
    // An entry whose icon does not load shows like a program without an entry.
    if (index < 0) {
        index = icons_.IndexOf(kGenericExecutableIconName);
    }
    index_of_path_.emplace(path, index);
    return index;
}

QIcon DesktopIconSource::SystemIcon(int system_index) {
    return icons_.Icon(system_index);
}
