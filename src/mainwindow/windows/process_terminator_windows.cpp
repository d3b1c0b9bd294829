#include <cstdint>
#include <string>

#include "process_identity.h"
#include "process_terminator.h"
#include "unique_handle.h"
#include "windows_api.h"

namespace {

// The idle and the system process: they have no file, and ending them would stop the machine.
constexpr uint32_t kIdlePid = 0;
constexpr uint32_t kSystemPid = 4;

std::wstring WideFromAnsi(const std::string& text) {
    const int size = static_cast<int>(text.size());
    const int length =
        ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (length <= 0) {
        return std::wstring();
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), length);
    return wide;
}

// Windows file systems match names without regard to case and without the rules of a locale, and
// so does this; a text that does not convert never matches.
bool SameFilePath(const std::string& a, const std::string& b) {
    const std::wstring wide_a = WideFromAnsi(a);
    const std::wstring wide_b = WideFromAnsi(b);
    return !wide_a.empty() && !wide_b.empty() &&
           ::CompareStringOrdinal(wide_a.data(), static_cast<int>(wide_a.size()), wide_b.data(),
                                  static_cast<int>(wide_b.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace

EndResult EndProcessOfRow(uint32_t pid, const std::string& expected_exe_path) {
    if (pid == kIdlePid || pid == kSystemPid || expected_exe_path.empty()) {
        return EndResult::CannotOpen;
    }
    const UniqueHandle process(::OpenProcess(PROCESS_TERMINATE, FALSE, pid));
    if (!process.Valid()) {
        return EndResult::CannotOpen;
    }
    // Windows gives a PID to a new process only after every handle to the old one is closed, so
    // while ours is held the PID names this very process, and the path read through it is its
    // own. Read with the snapshot's own call, so an unchanged process always shows the path its
    // row shows; a process that has already ended shows none.
    if (!SameFilePath(GetProcessFilePath(pid), expected_exe_path)) {
        return EndResult::CannotOpen;
    }
    return ::TerminateProcess(process.Get(), 0) ? EndResult::Ended : EndResult::CannotOpen;
}
