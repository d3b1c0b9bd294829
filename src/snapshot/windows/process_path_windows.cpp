#include <algorithm>
#include <cstring>

#include "entry_point.h"
#include "process_identity.h"
#include "unique_handle.h"
#include "windows_api.h"

namespace {

using EnumProcessModulesCall = BOOL(WINAPI*)(HANDLE process, HMODULE* modules, DWORD bytes,
                                             DWORD* bytes_needed);
using GetModuleFileNameExCall = DWORD(WINAPI*)(HANDLE process, HMODULE module, char* path,
                                               DWORD size);

struct Psapi {
    EnumProcessModulesCall enum_process_modules = nullptr;
    GetModuleFileNameExCall get_module_file_name = nullptr;

    bool Present() const { return enum_process_modules && get_module_file_name; }
};

// Loaded by name at the first lookup, so that a system without PSAPI.dll still runs the program
// with empty paths. The library stays loaded because the entry points are kept.
const Psapi& PsapiCalls() {
    static const Psapi psapi = [] {
        const HMODULE library = ::LoadLibraryA("PSAPI.dll");
        return Psapi{
            FindEntryPoint<EnumProcessModulesCall>(library, "EnumProcessModules"),
            FindEntryPoint<GetModuleFileNameExCall>(library, "GetModuleFileNameExA"),
        };
    }();
    return psapi;
}

constexpr DWORD kQueryAndReadAccess = PROCESS_QUERY_INFORMATION | PROCESS_VM_READ;
constexpr std::size_t kPathBufferSize = 1025;

}  // namespace

std::string GetProcessFilePath(uint32_t pid) {
    const Psapi& psapi = PsapiCalls();
    if (!psapi.Present()) {
        return std::string();
    }
    const UniqueHandle process(::OpenProcess(kQueryAndReadAccess, FALSE, pid));
    if (!process.Valid()) {
        return std::string();
    }
    // Room for one handle only: the executable is the first module, and no other is wanted.
    HMODULE first_module = nullptr;
    DWORD bytes_needed = 0;
    if (!psapi.enum_process_modules(process.Get(), &first_module, sizeof first_module,
                                    &bytes_needed)) {
        return std::string();
    }
    char path[kPathBufferSize];
    const DWORD copied = psapi.get_module_file_name(process.Get(), first_module, path, sizeof path);
    if (copied == 0) {
        return std::string();
    }
    // Older systems leave a path that fills the buffer without its NUL.
    const std::size_t limit = std::min<std::size_t>(copied, sizeof path - 1);
    return std::string(path, ::strnlen(path, limit));
}
