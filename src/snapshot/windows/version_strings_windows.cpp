#include <cstddef>
#include <cstring>
#include <optional>
#include <vector>

#include "process_identity.h"
#include "windows_api.h"

#include <winver.h>

namespace {

using VersionData = std::vector<std::byte>;

// A value of the version data, with its length in bytes for binary values and in characters for
// texts; nothing when the sub-block is missing or points outside the data.
struct Value {
    const std::byte* data = nullptr;
    std::size_t length = 0;
};

std::optional<Value> QueryValue(const VersionData& version, const std::string& sub_block) {
    void* pointer = nullptr;
    UINT length = 0;
    if (!::VerQueryValueA(version.data(), sub_block.c_str(), &pointer, &length)) {
        return std::nullopt;
    }
    const auto* data = static_cast<const std::byte*>(pointer);
    if (data < version.data() || data >= version.data() + version.size()) {
        return std::nullopt;
    }
    return Value{data, length};
}

// Text up to its NUL, never past the end of the version data, so a damaged resource cannot make
// the copy run on.
std::optional<std::string> QueryText(const VersionData& version, const std::string& sub_block) {
    const std::optional<Value> value = QueryValue(version, sub_block);
    if (!value) {
        return std::nullopt;
    }
    const auto* text = reinterpret_cast<const char*>(value->data);
    const auto room = static_cast<std::size_t>(version.data() + version.size() - value->data);
    return std::string(text, ::strnlen(text, room));
}

constexpr std::size_t kTranslationEntrySize = 4;

}  // namespace

void GetFileVersionStrings(const std::string& file_name, std::string& company,
                           std::string& description) {
    company.clear();
    description.clear();
    if (file_name.empty()) {
        return;
    }
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeA(file_name.c_str(), &ignored);
    if (size == 0) {
        return;
    }
    VersionData version(size);
    if (!::GetFileVersionInfoA(file_name.c_str(), 0, size, version.data())) {
        return;
    }
    const std::optional<Value> translation = QueryValue(version, "\\VarFileInfo\\Translation");
    // A value shorter than one entry would give a key made of bytes that are not part of it.
    if (!translation || translation->length < kTranslationEntrySize ||
        version.data() + version.size() - translation->data <
            static_cast<std::ptrdiff_t>(kTranslationEntrySize)) {
        return;
    }
    // Only the first translation: a block for another language is never used instead.
    const std::string block =
        "\\StringFileInfo\\" +
        MakeVersionKey(reinterpret_cast<const unsigned char*>(translation->data)) + "\\";
    std::optional<std::string> found_description = QueryText(version, block + "FileDescription");
    if (!found_description) {
        return;  // the company counts only for a file that describes itself
    }
    description = std::move(*found_description);
    if (std::optional<std::string> found_company = QueryText(version, block + "CompanyName")) {
        company = std::move(*found_company);
    }
}
