#include <cstring>

#include "entry_point.h"
#include "process_identity.h"
#include "unique_handle.h"
#include "windows_api.h"

#include <tlhelp32.h>

namespace {

using CreateSnapshotCall = HANDLE(WINAPI*)(DWORD flags, DWORD pid);
using ProcessWalkCall = BOOL(WINAPI*)(HANDLE snapshot, PROCESSENTRY32* entry);

struct Toolhelp {
    CreateSnapshotCall create_snapshot = nullptr;
    ProcessWalkCall first = nullptr;
    ProcessWalkCall next = nullptr;

    bool Present() const { return create_snapshot && first && next; }
};

// Looked up by name, so that a kernel32 without Toolhelp still loads the program and merely
// yields no names.
const Toolhelp& ToolhelpCalls() {
    static const Toolhelp toolhelp = [] {
        const HMODULE kernel32 = ::GetModuleHandleA("kernel32.dll");
        return Toolhelp{
            FindEntryPoint<CreateSnapshotCall>(kernel32, "CreateToolhelp32Snapshot"),
            FindEntryPoint<ProcessWalkCall>(kernel32, "Process32First"),
            FindEntryPoint<ProcessWalkCall>(kernel32, "Process32Next"),
        };
    }();
    return toolhelp;
}

std::string ExeNameOf(const PROCESSENTRY32& entry) {
    return std::string(entry.szExeFile, ::strnlen(entry.szExeFile, sizeof entry.szExeFile));
}

}  // namespace

ProcessSnapshot TakeProcessSnapshot() {
    const Toolhelp& toolhelp = ToolhelpCalls();
    if (!toolhelp.Present()) {
        return ProcessSnapshot();
    }
    const UniqueHandle snapshot(toolhelp.create_snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot.Valid()) {
        return ProcessSnapshot();
    }
    std::vector<ProcessSnapshot::Entry> entries;
    PROCESSENTRY32 entry{};
    // The record's own size: a 64-bit record is longer than the 296 bytes of a 32-bit one, and
    // Toolhelp refuses a size field smaller than the record it fills.
    entry.dwSize = sizeof entry;
    for (BOOL delivered = toolhelp.first(snapshot.Get(), &entry); delivered;
         delivered = toolhelp.next(snapshot.Get(), &entry)) {
        entries.push_back({entry.th32ProcessID, ExeNameOf(entry)});
    }
    return ProcessSnapshot(std::move(entries));
}
