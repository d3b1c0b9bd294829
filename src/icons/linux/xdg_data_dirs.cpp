/*
 * Builds the ordered list of XDG data folders. The user's folder comes first, from XDG_DATA_HOME
 * or else HOME plus .local/share. It is followed by each colon-separated entry of XDG_DATA_DIRS or
 * its default. AddDir strips trailing slashes and drops relative and repeated entries.
 */
#include "xdg_data_dirs.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace {

bool IsSet(const char* value) {
    return value != nullptr && *value != '\0';
}

void AddDir(std::vector<std::string>& dirs, std::string_view dir) {
    // The size test keeps "/" itself, while "/usr/share//" becomes "/usr/share".
    while (dir.size() > 1 && dir.back() == '/') {
        dir.remove_suffix(1);
    }
    if (!dir.starts_with('/') || std::ranges::find(dirs, dir) != dirs.end()) {
        return;
    }
    dirs.emplace_back(dir);
}

}  // namespace

std::vector<std::string> XdgDataDirs(const char* xdg_data_home, const char* home,
                                     const char* xdg_data_dirs) {
    std::vector<std::string> dirs;
    // A relative value is invalid and so counts as unset.
    if (IsSet(xdg_data_home) && *xdg_data_home == '/') {
        AddDir(dirs, xdg_data_home);
    } else if (IsSet(home)) {
        AddDir(dirs, std::string(home) + "/.local/share");
    }
    std::string_view list = IsSet(xdg_data_dirs) ? xdg_data_dirs : "/usr/local/share:/usr/share";
    while (!list.empty()) {
        const std::size_t colon = list.find(':');
        AddDir(dirs, list.substr(0, colon));
        // Without a colon the rest of the list is consumed. An empty field, as in "a::b", yields
        // an empty dir that AddDir rejects.
        list.remove_prefix(colon == std::string_view::npos ? list.size() : colon + 1);
    }
    return dirs;
}

std::vector<std::string> XdgDataDirsFromEnvironment() {
    return XdgDataDirs(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"),
                       std::getenv("XDG_DATA_DIRS"));
}
