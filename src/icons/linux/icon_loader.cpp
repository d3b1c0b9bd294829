/*
 * Turns the Icon value of a desktop entry into a name to register, and turns that name into a
 * QIcon. DesktopIconName makes the spellings with and without a file suffix into one name.
 * LoadDesktopIcon loads an absolute path directly. For other names it tries the icon theme, then
 * each data folder's pixmaps/ with each suffix in turn, and finally a drawn icon for the generic
 * executable name. Each image file is tested with QImageReader before a QIcon is made from it, so
 * a null result means nothing readable was found.
 */
#include "icon_loader.h"

#include <QByteArray>
#include <QFile>
#include <QImageReader>
#include <array>
#include <string_view>

#include "drawn_executable_icon.h"

namespace {

// The order sets precedence inside one folder: a .png beats an .svg of the same name, which beats
// an .xpm.
constexpr std::array<std::string_view, 3> kImageSuffixes = {".png", ".svg", ".xpm"};

QString FileName(const std::string& path) {
    // decodeName maps the bytes through the local file-name encoding, not through UTF-8.
    return QFile::decodeName(QByteArray::fromStdString(path));
}

// Checked up front because QIcon accepts any file name and only fails when drawn, which would
// register an index with nothing behind it.
QIcon IconFromImageFile(const std::string& path) {
    const QString name = FileName(path);
    return QImageReader(name).canRead() ? QIcon(name) : QIcon();
}

// Folders are the outer loop, so an .xpm in an earlier folder wins over a .png in a later one.
QIcon IconFromPixmapsFolders(std::string_view name, const std::vector<std::string>& data_dirs) {
    for (const std::string& dir : data_dirs) {
        for (const std::string_view suffix : kImageSuffixes) {
            QIcon icon =
                IconFromImageFile(dir + "/pixmaps/" + std::string(name) + std::string(suffix));
            if (!icon.isNull()) {
                return icon;
            }
        }
    }
    return {};
}

}  // namespace

std::string DesktopIconName(const std::string& icon_value) {
    if (icon_value.starts_with('/')) {
        return icon_value;
    }
    for (const std::string_view suffix : kImageSuffixes) {
        // Only one suffix is removed: "app.svg.png" becomes "app.svg". The size test keeps a bare
        // ".png" as it is, instead of turning it into an empty name.
        if (icon_value.size() > suffix.size() && icon_value.ends_with(suffix)) {
            return icon_value.substr(0, icon_value.size() - suffix.size());
        }
    }
    return icon_value;
}

QIcon LoadDesktopIcon(const std::string& name, const std::vector<std::string>& data_dirs) {
    if (name.starts_with('/')) {
        return IconFromImageFile(name);
    }
    // Anything else with a slash is relative to no folder a desktop agrees on.
    if (name.empty() || name.find('/') != std::string::npos) {
        return {};
    }
    const QString theme_name = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    if (QIcon::hasThemeIcon(theme_name)) {
        return QIcon::fromTheme(theme_name);
    }
    QIcon icon = IconFromPixmapsFolders(name, data_dirs);
    // Only the generic name falls back to the drawn icon; any other name that fails stays null, so
    // IndexOf returns -1 for it.
    if (icon.isNull() && name == kGenericExecutableIconName) {
        return DrawnExecutableIcon();
    }
    return icon;
}
