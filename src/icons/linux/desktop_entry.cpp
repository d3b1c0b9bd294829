#include "desktop_entry.h"

namespace {

constexpr std::string_view kGroup = "[Desktop Entry]";

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

// The escapes every string value may carry; an unknown escape stays as written, as GLib does.
std::string DecodeString(std::string_view value) {
    std::string decoded;
    decoded.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            decoded += value[i];
            continue;
        }
        switch (value[++i]) {
            case 's':
                decoded += ' ';
                break;
            case 'n':
                decoded += '\n';
                break;
            case 't':
                decoded += '\t';
                break;
            case 'r':
                decoded += '\r';
                break;
            case '\\':
                decoded += '\\';
                break;
            default:
                decoded += '\\';
                decoded += value[i];
        }
    }
    return decoded;
}

// GLib reads "1" and "0" as well, and entries in the wild rely on it.
bool IsTrue(std::string_view value) {
    return value == "true" || value == "1";
}

void Apply(DesktopEntry& entry, std::string_view key, std::string_view value) {
    // A repeated key is invalid; the last one wins, as in GLib's key files.
    if (key == "Type") {
        entry.type = DecodeString(value);
    } else if (key == "Exec") {
        entry.exec = DecodeString(value);
    } else if (key == "Icon") {
        entry.icon = DecodeString(value);
    } else if (key == "Hidden") {
        entry.hidden = IsTrue(value);
    } else if (key == "NoDisplay") {
        entry.no_display = IsTrue(value);
    }
}

}  // namespace

std::optional<DesktopEntry> ParseDesktopEntry(std::string_view text) {
    std::optional<DesktopEntry> entry;
    bool in_group = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = Trim(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

        if (line.empty() || line.front() == '#') {
            continue;
        }
        // A bracket line that does not close is garbage, not the start of another group.
        if (line.front() == '[' && line.back() == ']') {
            // Only the first such group counts; a repeat of it is as foreign as any other group.
            if (in_group) {
                break;
            }
            in_group = line == kGroup;
            if (in_group) {
                entry.emplace();
            }
            continue;
        }
        if (!in_group) {
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            continue;
        }
        Apply(*entry, Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)));
    }
    return entry;
}

std::string ExecProgram(std::string_view exec) {
    std::size_t i = 0;
    while (i < exec.size() && IsBlank(exec[i])) {
        ++i;
    }
    std::string program;
    if (i < exec.size() && exec[i] == '"') {
        // Inside quotes a backslash protects the next character; an unclosed quote means the
        // whole value is malformed, and guessing where the program ends would match wrongly.
        for (++i; i < exec.size(); ++i) {
            if (exec[i] == '"') {
                return program;
            }
            if (exec[i] == '\\' && i + 1 < exec.size()) {
                ++i;
            }
            program += exec[i];
        }
        return {};
    }
    while (i < exec.size() && !IsBlank(exec[i])) {
        program += exec[i++];
    }
    if (program.starts_with('%')) {
        return {};
    }
    return program;
}
