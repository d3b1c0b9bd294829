#pragma once

#include <cstdint>
#include <string>

enum class EndResult {
    Ended,       // the process was told to end at once; it may still be exiting
    CannotOpen,  // nothing was signalled: gone, another process by now, or not ours to end
};

// Ends the process with this PID at once (it can neither catch nor ignore it), but only while it
// is still the process the row showed: the one running expected_exe_path. A PID of 0, one beyond
// the system's range, an empty expected path, a process that has become another one (the PID
// reused, or a different executable) and a process we may not signal all give CannotOpen.
EndResult EndProcessOfRow(uint32_t pid, const std::string& expected_exe_path);
