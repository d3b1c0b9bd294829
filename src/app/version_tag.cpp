#include "version_tag.h"

#include <exception>
#include <string_view>

namespace {

constexpr std::string_view kTag = "$V$";

// Only the ASCII v is folded: the tag is pure ASCII, and folding nothing else keeps byte offsets
// identical between the searched and the copied text in every multi-byte code page.
bool TagAt(std::string_view text, std::size_t pos) {
    if (text.size() - pos < kTag.size()) {
        return false;
    }
    return text[pos] == '$' && (text[pos + 1] == 'V' || text[pos + 1] == 'v') &&
           text[pos + 2] == '$';
}

}  // namespace

std::string ReplaceVersionTag(const std::string& text, const std::string& version) {
    try {
        std::string result;
        result.reserve(text.size());
        std::size_t copied_up_to = 0;
        std::size_t pos = text.find('$');
        while (pos != std::string::npos) {
            if (TagAt(text, pos)) {
                result.append(text, copied_up_to, pos - copied_up_to);
                result += version;
                copied_up_to = pos + kTag.size();
                pos = text.find('$', copied_up_to);
            } else {
                pos = text.find('$', pos + 1);
            }
        }
        result.append(text, copied_up_to);
        return result;
    } catch (const std::exception&) {
        // A caption without its version is better than a start-up that fails over it.
        return text;
    }
}
