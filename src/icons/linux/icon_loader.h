#pragma once

#include <QIcon>
#include <string>
#include <vector>

// The theme's name for the icon of a program file that has no icon of its own.
inline constexpr char kGenericExecutableIconName[] = "application-x-executable";

// The name under which an Icon value of a desktop entry is registered: an absolute path as it
// stands, a theme name without the file suffix that entries for old desktops add, so that both
// spellings share one icon.
std::string DesktopIconName(const std::string& icon_value);

// The icon a name from DesktopIconName stands for: an image file, or an icon looked up in the
// theme and then in the data folders' pixmaps/. Null when nothing loads, except for the generic
// executable name, which falls back to a drawn icon.
QIcon LoadDesktopIcon(const std::string& name, const std::vector<std::string>& data_dirs);
