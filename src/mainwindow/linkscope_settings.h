#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// The four options as the settings file "Linkscope.ini" holds them, in section "Set". The
// defaults are the designed states of the check boxes, so a missing file changes nothing.
struct LinkscopeOptions {
    bool ShowLocal = true;
    bool AutoRefresh = false;
    bool AlwaysTop = true;
    bool ShowInfo = false;

    bool operator==(const LinkscopeOptions&) const = default;
};

// Raised when the settings file cannot be written; what() is "Unable to write to " followed by
// the file's full path.
class LinkscopeSettingsError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

inline constexpr std::string_view kLinkscopeSettingsFileName = "Linkscope.ini";
inline constexpr std::string_view kLinkscopeSettingsSection = "Set";

// Only this much of the file is ever read. A longer file is not one the program wrote: reading
// sees its complete lines within the limit (the rest counts as absent), and writing refuses it
// rather than rewrite what it could not fully read.
inline constexpr std::size_t kLinkscopeSettingsMaxBytes = std::size_t{1} << 20;

// --- The settings file. Each call opens the file and closes it again; nothing is cached. ---

// The full path of "Linkscope.ini" in `folder` (with or without a trailing delimiter; a relative
// folder is taken from the current directory).
std::string LinkscopeSettingsPath(const std::string& folder);

// Reads the four options. A missing, unreadable or non-regular file, a missing section or key,
// or a value that is no integer gives that option's default. Never creates the file.
LinkscopeOptions LoadLinkscopeOptions(const std::string& folder);

// Writes "1" or "0" under the key of `tag` (1 "ShowLocal", 2 "AutoRefresh", 3 "AlwaysTop",
// 4 "ShowInfo"), creating the file, section or key as needed and keeping every other byte of the
// file. Any other tag writes nothing. The new text goes to a temporary file in the same folder
// that then replaces the old one, so a failure at any point leaves the old file as it was.
// Throws LinkscopeSettingsError when the file cannot be written, including when an existing file
// cannot be read whole (it would otherwise lose what could not be read).
void SaveLinkscopeOption(const std::string& folder, int tag, bool value);

// --- The text underneath, on bytes, with no file access. ---
//
// INI rules, as Windows profile files read: lines end at "\n" (a "\r" before it belongs to the
// line ending); a line whose first non-blank character is "[" starts a section named by the text
// up to "]" (or the line end), blanks trimmed; a line holding "=" is an entry whose key is the
// text before the first "=" and whose value is the text after it, both blank-trimmed, with one
// matching pair of surrounding double or single quotes dropped from the value; lines starting
// with ";" or "#" are comments. Section and key names match with the ASCII letters' case
// ignored; other bytes must be equal. Only the first section of a name counts, and within it
// only the first entry of a key. A UTF-8 byte order mark before the first line is skipped.
// Entries before any section belong to none.

// The key of an option's tag, or nothing for a tag outside 1..4.
std::optional<std::string_view> LinkscopeOptionKey(int tag);

// The value of `key` in the first section `section`, or nothing when either is missing.
std::optional<std::string_view> FindIniValue(std::string_view text, std::string_view section,
                                             std::string_view key);

// Reads `value` as an integer: an optional "+" or "-" and one or more decimal digits, blanks
// around allowed, of any length. Gives whether it is non-zero, or nothing when the text is no
// integer (empty, hex, a fraction, words, trailing text).
std::optional<bool> IniIntegerIsNonZero(std::string_view value);

// The options that `text` holds, with the defaults where a value is missing or no integer.
LinkscopeOptions ParseLinkscopeOptions(std::string_view text);

// `text` with `key` in the first section `section` set to `value`. An existing entry keeps its
// line up to and including "=" and the blanks after it; only the value is replaced. A missing
// key is added after the last entry of the section (or after its header); a missing section is
// added at the end. New lines end like the file's first line ending ("\r\n" or "\n"; "\n" in a
// text that has none). Every other byte is kept. `section`, `key` and `value` must not hold line
// breaks.
std::string SetIniValue(std::string_view text, std::string_view section, std::string_view key,
                        std::string_view value);

// `text` with the option of `tag` set to "1" or "0"; unchanged for a tag outside 1..4.
std::string SetLinkscopeOption(std::string_view text, int tag, bool value);
