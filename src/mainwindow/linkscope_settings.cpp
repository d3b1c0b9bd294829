#include "linkscope_settings.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>

namespace {

struct OptionSlot {
    std::string_view key;
    bool LinkscopeOptions::*field;
};

// Indexed by tag - 1; the defaults live in LinkscopeOptions itself.
constexpr std::array<OptionSlot, 4> kOptionSlots{{
    {"ShowLocal", &LinkscopeOptions::ShowLocal},
    {"AutoRefresh", &LinkscopeOptions::AutoRefresh},
    {"AlwaysTop", &LinkscopeOptions::AlwaysTop},
    {"ShowInfo", &LinkscopeOptions::ShowInfo},
}};

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// A stray "\r" (a last line ending in "\r" alone) counts as a blank, not as part of a value.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Folding only A to Z keeps the match independent of the locale and of multi-byte texts.
bool SameName(std::string_view a, std::string_view b) {
    const auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return fold(x) == fold(y); });
}

enum class LineKind { Other, Section, Entry };

struct IniLine {
    std::size_t content_end = 0;  // before "\n" or "\r\n"
    std::size_t end = 0;          // after the line ending
    LineKind kind = LineKind::Other;
    std::string_view name;        // section name or key
    std::size_t value_begin = 0;  // entries: first byte after "=" and its blanks
};

IniLine ReadLine(std::string_view text, std::size_t begin) {
    IniLine line;
    const std::size_t newline = text.find('\n', begin);
    if (newline == std::string_view::npos) {
        line.content_end = line.end = text.size();
    } else {
        line.end = newline + 1;
        line.content_end = (newline > begin && text[newline - 1] == '\r') ? newline - 1 : newline;
    }
    const std::size_t content_begin =
        (begin == 0 && text.starts_with(kUtf8Bom)) ? kUtf8Bom.size() : begin;
    const std::string_view content =
        text.substr(content_begin, std::max(line.content_end, content_begin) - content_begin);
    const std::string_view trimmed = Trim(content);
    if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#') {
        return line;
    }
    if (trimmed.front() == '[') {
        // A header without "]" still ends the section before it, so no key is taken for the
        // wrong section.
        const std::string_view inside = trimmed.substr(1);
        line.kind = LineKind::Section;
        line.name = Trim(inside.substr(0, inside.find(']')));
        return line;
    }
    const std::size_t equals = content.find('=');
    if (equals == std::string_view::npos) {
        return line;
    }
    line.kind = LineKind::Entry;
    line.name = Trim(content.substr(0, equals));
    std::size_t value_begin = content_begin + equals + 1;
    while (value_begin < line.content_end && IsBlank(text[value_begin])) {
        ++value_begin;
    }
    line.value_begin = value_begin;
    return line;
}

struct KeyPlace {
    bool section_found = false;
    std::optional<IniLine> entry;
    // Where a missing key goes: after the last entry of the section, or after its header.
    std::size_t insert_at = 0;
    bool insert_needs_line_break = false;
};

KeyPlace FindKey(std::string_view text, std::string_view section, std::string_view key) {
    KeyPlace place;
    bool inside = false;
    for (std::size_t begin = 0; begin < text.size();) {
        const IniLine line = ReadLine(text, begin);
        begin = line.end;
        if (line.kind == LineKind::Section) {
            if (inside) {
                break;
            }
            if (!place.section_found && SameName(line.name, section)) {
                place.section_found = inside = true;
            }
        } else if (!inside || line.kind != LineKind::Entry) {
            continue;
        } else if (SameName(line.name, key)) {
            place.entry = line;
            return place;
        }
        if (inside) {
            place.insert_at = line.end;
            place.insert_needs_line_break = line.end == line.content_end;
        }
    }
    return place;
}

std::string_view LineBreakOf(std::string_view text) {
    const std::size_t newline = text.find('\n');
    return (newline != std::string_view::npos && newline > 0 && text[newline - 1] == '\r')
               ? std::string_view("\r\n")
               : std::string_view("\n");
}

// --- Files ---

[[noreturn]] void ThrowUnableToWrite(const std::string& path) {
    throw LinkscopeSettingsError("Unable to write to " + path);
}

// Reads at most kLinkscopeSettingsMaxBytes + 1 bytes, so the caller can tell a file that
// exceeds the limit. Nothing when the file cannot be opened or read.
std::optional<std::string> ReadCapped(const QString& path) {
    // Opening a FIFO or device could block or never end; only regular files are settings.
    if (!QFileInfo(path).isFile()) {
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    std::string bytes;
    std::array<char, 64 * 1024> chunk;
    while (bytes.size() <= kLinkscopeSettingsMaxBytes) {
        const qint64 got = file.read(chunk.data(), qint64(chunk.size()));
        if (got < 0) {
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        bytes.append(chunk.data(), std::size_t(got));
    }
    if (bytes.size() > kLinkscopeSettingsMaxBytes + 1) {
        bytes.resize(kLinkscopeSettingsMaxBytes + 1);
    }
    return bytes;
}

QString ToQString(const std::string& path) {
    return QString::fromStdString(path);
}

}  // namespace

std::optional<std::string_view> LinkscopeOptionKey(int tag) {
    if (tag < 1 || tag > int(kOptionSlots.size())) {
        return std::nullopt;
    }
    return kOptionSlots[std::size_t(tag - 1)].key;
}

std::optional<std::string_view> FindIniValue(std::string_view text, std::string_view section,
                                             std::string_view key) {
    const KeyPlace place = FindKey(text, section, key);
    if (!place.entry) {
        return std::nullopt;
    }
    std::string_view value = Trim(
        text.substr(place.entry->value_begin, place.entry->content_end - place.entry->value_begin));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return value;
}

std::optional<bool> IniIntegerIsNonZero(std::string_view value) {
    value = Trim(value);
    if (!value.empty() && (value.front() == '+' || value.front() == '-')) {
        value.remove_prefix(1);
    }
    if (value.empty() ||
        !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    // Looking at the digits, not at a converted number, leaves no length that could overflow.
    return value.find_first_not_of('0') != std::string_view::npos;
}

LinkscopeOptions ParseLinkscopeOptions(std::string_view text) {
    LinkscopeOptions options;
    for (const OptionSlot& slot : kOptionSlots) {
        if (const auto value = FindIniValue(text, kLinkscopeSettingsSection, slot.key)) {
            if (const auto on = IniIntegerIsNonZero(*value)) {
                options.*slot.field = *on;
            }
        }
    }
    return options;
}

std::string SetIniValue(std::string_view text, std::string_view section, std::string_view key,
                        std::string_view value) {
    const KeyPlace place = FindKey(text, section, key);
    const std::string_view line_break = LineBreakOf(text);
    std::string result;
    result.reserve(text.size() + section.size() + key.size() + value.size() + 8);
    if (place.entry) {
        result.append(text.substr(0, place.entry->value_begin));
        result.append(value);
        result.append(text.substr(place.entry->content_end));
        return result;
    }
    const std::size_t insert_at = place.section_found ? place.insert_at : text.size();
    result.append(text.substr(0, insert_at));
    const bool needs_line_break = place.section_found ? place.insert_needs_line_break
                                                      : (!text.empty() && !text.ends_with('\n'));
    if (needs_line_break) {
        result.append(line_break);
    }
    if (!place.section_found) {
        result.append("[").append(section).append("]").append(line_break);
    }
    result.append(key).append("=").append(value).append(line_break);
    result.append(text.substr(insert_at));
    return result;
}

std::string SetLinkscopeOption(std::string_view text, int tag, bool value) {
    const auto key = LinkscopeOptionKey(tag);
    if (!key) {
        return std::string(text);
    }
    return SetIniValue(text, kLinkscopeSettingsSection, *key, value ? "1" : "0");
}

std::string LinkscopeSettingsPath(const std::string& folder) {
    std::filesystem::path path = std::filesystem::path(folder) / kLinkscopeSettingsFileName;
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return (error ? path : absolute).string();
}

LinkscopeOptions LoadLinkscopeOptions(const std::string& folder) {
    std::optional<std::string> text = ReadCapped(ToQString(LinkscopeSettingsPath(folder)));
    if (!text) {
        return LinkscopeOptions{};
    }
    if (text->size() > kLinkscopeSettingsMaxBytes) {
        // Beyond the limit is absent, and so is the line the limit cuts through: a cut value
        // could read differently from the whole one.
        const std::size_t last_newline = text->rfind('\n', kLinkscopeSettingsMaxBytes - 1);
        text->resize(last_newline == std::string::npos ? 0 : last_newline + 1);
    }
    return ParseLinkscopeOptions(*text);
}

void SaveLinkscopeOption(const std::string& folder, int tag, bool value) {
    if (!LinkscopeOptionKey(tag)) {
        return;
    }
    const std::string path = LinkscopeSettingsPath(folder);
    const QString qpath = ToQString(path);
    const QFileInfo info(qpath);
    std::string old_text;
    if (info.exists()) {
        std::optional<std::string> read = ReadCapped(qpath);
        if (!read || read->size() > kLinkscopeSettingsMaxBytes) {
            ThrowUnableToWrite(path);
        }
        old_text = std::move(*read);
    }
    const std::string new_text = SetLinkscopeOption(old_text, tag, value);
    // What is written must stay readable in full next time.
    if (new_text.size() > kLinkscopeSettingsMaxBytes) {
        ThrowUnableToWrite(path);
    }
    // QSaveFile writes beside the target and renames over it only on commit; any failure before
    // that discards the temporary file and leaves the old one untouched.
    QSaveFile file(qpath);
    if (!file.open(QIODevice::WriteOnly)) {
        ThrowUnableToWrite(path);
    }
    if (file.write(new_text.data(), qint64(new_text.size())) != qint64(new_text.size()) ||
        !file.commit()) {
        ThrowUnableToWrite(path);
    }
}
