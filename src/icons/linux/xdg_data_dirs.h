#pragma once

#include <string>
#include <vector>

// The XDG data folders in order of precedence, the user's own first, each without a trailing
// slash and each once. Relative entries are ignored, as the base directory rules require.
std::vector<std::string> XdgDataDirs(const char* xdg_data_home, const char* home,
                                     const char* xdg_data_dirs);

// The same, from this process's environment.
std::vector<std::string> XdgDataDirsFromEnvironment();
