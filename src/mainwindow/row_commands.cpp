/*
 * Helpers behind the row menu's commands: the text block for copying a row, the tests for whether
 * a row has a file and whether it lies in the system directory, the parse of its PID, and the path
 * of the help document. Each one works only on the text it is given and keeps no state.
 */
#include "row_commands.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QString>
#include <charconv>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <system_error>
#include <utility>

#include "project_addresses.h"

namespace {

// U+2015 HORIZONTAL BAR, 23 times.
std::string Separator() {
    std::string line;
    for (int i = 0; i < 23; ++i) {
        line += "\u2015";
    }
    return line;
}

// Only the bytes a to z change, so the bytes of non-ASCII characters pass through untouched.
std::string UpperAsciiLetters(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

}  // namespace

std::string BuildCopyBlock(const TMyRec& row) {
    const std::string separator = Separator();
    // Pairs of label and value; the separator and footer lines have an empty value and print as
    // their label alone.
    const std::initializer_list<std::pair<std::string_view, std::string_view>> lines = {
        {separator, {}},
        {"程序名称:", row.ExeName},
        {"程序说明:", row.Description},
        {"路径:", row.ExePath},
        {"PID:", row.PID},
        {"网络协议:", row.Protocol},
        {"本机地址:", row.LocalAddr},
        {"本地端口:", row.LocalPort},
        {"目标地址:", row.RemoteAddr},
        {"目标端口:", row.RemotePort},
        {"状态:", row.StateText},
        {"生成:OrvoLinkscope", {}},
        {"主页:", kHomePageUrl},
        {separator, {}},
    };
    std::string block;
    for (const auto& [label, value] : lines) {
        block.append(label).append(value).append("\r\n");
    }
    return block;
}

void CopyRowToClipboard(const TMyRec& row) {
    QGuiApplication::clipboard()->setText(QString::fromUtf8(BuildCopyBlock(row)));
}

bool RowHasFile(const TMyRec& row) {
    return !row.ExePath.empty();
}

bool IsInSystemDirectory(const std::string& exe_path, const std::string& system_dir_upper) {
    return UpperAsciiLetters(exe_path).find(system_dir_upper) != std::string::npos;
}

bool IsExistingFile(const std::string& path) {
    std::error_code error;
    // The error_code overload reports a failure instead of throwing, and any failure counts as no
    // file.
    const auto status = std::filesystem::status(path, error);
    return !error && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

std::optional<uint32_t> ParseRowPid(std::string_view text) {
    uint32_t pid = 0;
    const char* const end = text.data() + text.size();
    // from_chars accepts no sign or space for unsigned numbers, so only digits come through.
    const auto [stop, error] = std::from_chars(text.data(), end, pid);
    // "1234" gives 1234. "0" and "" give nothing, and so does "12a", since parsing stops short of
    // the end. "2147483648", one past the int32 maximum, also gives nothing, while "4294967296"
    // already fails inside from_chars as out of range.
    if (text.empty() || error != std::errc() || stop != end || pid == 0 ||
        pid > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
        return std::nullopt;
    }
    return pid;
}

std::string HelpFilePath(const std::string& app_dir) {
    // Joined as bytes: std::filesystem on Windows would re-encode a folder name that is not
    // ASCII. Qt separates folders with "/" on every platform.
    std::string path = app_dir;
    // An empty folder adds no slash, leaving the bare file name; "/opt/app" and "/opt/app/" both
    // give "/opt/app/" followed by the name.
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    return path.append(HelpFileName());
}
