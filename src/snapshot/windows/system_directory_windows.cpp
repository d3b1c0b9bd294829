#include "process_identity.h"
#include "windows_api.h"

std::string SystemProgramsDirectory() {
    char path[MAX_PATH + 1];
    const UINT length = ::GetSystemDirectoryA(path, sizeof path);
    // A length beyond the buffer is the size that would have been needed.
    if (length == 0 || length >= sizeof path) {
        return std::string();
    }
    return std::string(path, length);
}
