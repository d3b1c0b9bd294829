#include <sys/capability.h>

#include "process_identity.h"

// Capabilities are per thread: call these on the thread that takes the snapshots, before other
// threads are started if they are to inherit the result.

bool SetTokenPrivilege(TokenHandle token, const char* privilege_name, bool enable) {
    const auto capabilities = static_cast<cap_t>(token);
    cap_value_t value;
    if (capabilities == nullptr || cap_from_name(privilege_name, &value) != 0) {
        return false;
    }
    cap_flag_value_t permitted = CAP_CLEAR;
    if (cap_get_flag(capabilities, value, CAP_PERMITTED, &permitted) != 0) {
        return false;
    }
    if (enable && permitted != CAP_SET) {
        return false;  // only what the process was granted can be raised
    }
    if (cap_set_flag(capabilities, CAP_EFFECTIVE, 1, &value, enable ? CAP_SET : CAP_CLEAR) != 0) {
        return false;
    }
    return cap_set_proc(capabilities) == 0;
}

bool EnableDebugPrivilege() {
    const cap_t capabilities = cap_get_proc();
    if (capabilities == nullptr) {
        return false;
    }
    // Reading other users' descriptor folders needs the second; it is optional, like the first.
    SetTokenPrivilege(capabilities, "cap_dac_read_search", true);
    const bool enabled = SetTokenPrivilege(capabilities, "cap_sys_ptrace", true);
    cap_free(capabilities);
    return enabled;
}
