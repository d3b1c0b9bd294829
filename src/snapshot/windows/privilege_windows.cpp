#include "process_identity.h"
#include "unique_handle.h"
#include "windows_api.h"

bool SetTokenPrivilege(TokenHandle token, const char* privilege_name, bool enable) {
    TOKEN_PRIVILEGES request{};
    static_assert(sizeof request == 16, "one privilege: count, LUID and attributes");
    request.PrivilegeCount = 1;
    if (!::LookupPrivilegeValueA(nullptr, privilege_name, &request.Privileges[0].Luid)) {
        return false;
    }
    request.Privileges[0].Attributes = enable ? SE_PRIVILEGE_ENABLED : 0;
    DWORD returned_length = 0;
    if (!::AdjustTokenPrivileges(token, FALSE, &request, sizeof request, nullptr,
                                 &returned_length)) {
        return false;
    }
    // The call also succeeds for a token that does not hold the privilege at all; only the
    // last error tells that nothing was set.
    return ::GetLastError() == ERROR_SUCCESS;
}

bool EnableDebugPrivilege() {
    UniqueHandle token;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, token.Receive())) {
        return false;
    }
    return SetTokenPrivilege(token.Get(), "SeDebugPrivilege", true);
}
