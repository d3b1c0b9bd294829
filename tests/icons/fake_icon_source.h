#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "system_icon_source.h"

// A solid icon drawn in one colour at 16 pixels and another at 32, so a test can tell which
// size a list took.
inline QIcon TwoSizeIcon(QColor small, QColor large) {
    QIcon icon;
    for (const auto& [side, colour] : {std::pair{16, small}, std::pair{32, large}}) {
        QPixmap image(side, side);
        image.fill(colour);
        icon.addPixmap(image);
    }
    return icon;
}

// System icons from tables the test fills, recording what the list asked for.
class FakeIconSource final : public SystemIconSource {
  public:
    std::map<std::string, int> index_of_path;
    std::map<int, QIcon> icons;
    std::set<int> failing;
    std::vector<std::string> asked_paths;
    std::map<int, int> icon_requests;

    int SystemIconIndexOfFile(const std::string& path) override {
        asked_paths.push_back(path);
        const auto found = index_of_path.find(path);
        return found == index_of_path.end() ? -1 : found->second;
    }

    QIcon SystemIcon(int system_index) override {
        ++icon_requests[system_index];
        const auto found = icons.find(system_index);
        if (failing.contains(system_index) || found == icons.end()) {
            return {};
        }
        return found->second;
    }
};
