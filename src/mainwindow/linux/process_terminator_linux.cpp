#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <limits>

#include "proc_dir.h"
#include "process_identity.h"
#include "process_terminator.h"

namespace {

// Called through syscall() so that the build does not depend on the C library's wrappers.
UniqueFd OpenPidFd(pid_t pid) {
    return UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0U)));
}

bool SendSignal(const UniqueFd& process, int signal) {
    return ::syscall(SYS_pidfd_send_signal, process.Get(), signal, nullptr, 0U) == 0;
}

}  // namespace

EndResult EndProcessOfRow(uint32_t pid, const std::string& expected_exe_path) {
    if (pid == 0 || pid > static_cast<uint32_t>(std::numeric_limits<pid_t>::max()) ||
        expected_exe_path.empty()) {
        return EndResult::CannotOpen;
    }
    // The descriptor names this one process for good: a signal through it can never reach a
    // later process that is given the same PID.
    const UniqueFd process = OpenPidFd(static_cast<pid_t>(pid));
    if (!process.Valid()) {
        return EndResult::CannotOpen;
    }
    // Read through the PID, and so only after the descriptor is held. A PID is handed out again
    // only once its process has been reaped, so if the path read here belongs to a newcomer, our
    // process is gone and the signal below fails; if the signal arrives, the path was its own.
    // The path is read the way the snapshot reads it, so an unchanged process always compares
    // equal (also when its file was replaced on disk).
    if (GetProcessFilePath(pid) != expected_exe_path) {
        return EndResult::CannotOpen;
    }
    return SendSignal(process, SIGKILL) ? EndResult::Ended : EndResult::CannotOpen;
}
