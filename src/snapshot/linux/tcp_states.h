#pragma once

#include <cstdint>
#include <optional>

// The kernel's TCP_* state numbers put into the numbering the rest of the program shares with the
// Windows tables (CLOSED 1 ... DELETE_TCB 12). Nothing for a number the kernel should not send.
inline std::optional<uint32_t> TableStateOfKernelState(unsigned kernel_state) {
    switch (kernel_state) {
        case 1:
            return 5;  // ESTABLISHED
        case 2:
            return 3;  // SYN_SENT
        case 3:
            return 4;  // SYN_RECV
        case 4:
            return 6;  // FIN_WAIT1
        case 5:
            return 7;  // FIN_WAIT2
        case 6:
            return 11;  // TIME_WAIT
        case 7:
            return 1;  // CLOSE
        case 8:
            return 8;  // CLOSE_WAIT
        case 9:
            return 10;  // LAST_ACK
        case 10:
            return 2;  // LISTEN
        case 11:
            return 9;  // CLOSING
        case 12:
            return 4;  // NEW_SYN_RECV: a connection request not yet accepted
        default:
            return std::nullopt;
    }
}
