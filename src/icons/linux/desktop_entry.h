#pragma once

#include <optional>
#include <string>
#include <string_view>

// What the icon lookup needs of a desktop entry file (the [Desktop Entry] group only), with
// string escapes already decoded.
struct DesktopEntry {
    std::string type;
    std::string exec;
    std::string icon;
    bool hidden = false;
    bool no_display = false;

    bool operator==(const DesktopEntry&) const = default;
};

// Parses the text of a .desktop file. Pure and total: any bytes give a result, lines that make
// no sense are skipped. Nullopt when the text has no [Desktop Entry] group.
std::optional<DesktopEntry> ParseDesktopEntry(std::string_view text);

// The program of an Exec value: its first argument with the quoting undone. Empty when the
// value has no argument, its quoting is broken, or it starts with a field code.
std::string ExecProgram(std::string_view exec);
