// Feeds arbitrary text to the settings file's INI reader and writer. The first byte picks the
// option and value to write; the rest is the file's text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "linkscope_settings.h"

namespace {

bool& Field(LinkscopeOptions& options, int tag) {
    switch (tag) {
        case 1:
            return options.ShowLocal;
        case 2:
            return options.AutoRefresh;
        case 3:
            return options.AlwaysTop;
        default:
            return options.ShowInfo;
    }
}

// A name for SetIniValue cut from the text: a line break inside one is outside its contract.
std::string_view NameFrom(std::string_view text, std::size_t length) {
    const std::string_view name = text.substr(0, length);
    return name.substr(0, name.find_first_of("\r\n"));
}

bool IsPlainName(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const int tag = 1 + (data[0] & 3);
    const bool value = (data[0] & 4) != 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

    const LinkscopeOptions before = ParseLinkscopeOptions(text);
    const std::string written = SetLinkscopeOption(text, tag, value);

    // Writing one option sets exactly that option and leaves the other three as they read.
    LinkscopeOptions expected = before;
    Field(expected, tag) = value;
    if (ParseLinkscopeOptions(written) != expected) {
        std::abort();
    }
    const auto key = LinkscopeOptionKey(tag);
    const auto found = FindIniValue(written, kLinkscopeSettingsSection, *key);
    if (!found || *found != (value ? "1" : "0")) {
        std::abort();
    }
    // Writing the same value again finds the entry just made and changes nothing.
    if (SetLinkscopeOption(written, tag, value) != written) {
        std::abort();
    }
    if (SetLinkscopeOption(text, 0, value) != text) {
        std::abort();
    }

    // Free-form names from the text itself reach the section and key matching.
    const std::string_view section = NameFrom(text, data[0] >> 3 & 7);
    const std::string_view any_key =
        NameFrom(text.substr(std::min<std::size_t>(text.size(), 8)), 8);
    const bool had_value = FindIniValue(text, section, any_key).has_value();
    const std::string set = SetIniValue(text, section, any_key, "v");
    // An entry that was found is rewritten in place, and a plain name is always found after
    // it was added; names with blanks, brackets or "=" cannot come back the same.
    if ((had_value || (IsPlainName(section) && IsPlainName(any_key))) &&
        FindIniValue(set, section, any_key) != "v") {
        std::abort();
    }
    IniIntegerIsNonZero(text);
    return 0;
}
