#include "single_instance.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <memory>

// The mark is a named mutex. A plain name lives in the session's namespace, so other logon
// sessions keep marks of their own. The kernel removes the object with its last handle, so a
// process that ends in any way, killed too, leaves nothing behind.
struct SingleInstanceMarker::Handle {
    explicit Handle(HANDLE object) : mutex(object) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { ::CloseHandle(mutex); }
    HANDLE mutex;
};

SingleInstanceMarker::SingleInstanceMarker(std::string name) {
    // Not inheritable, so programs started from here cannot keep the mark alive; never owned,
    // because nobody waits on it: only its existence counts.
    const HANDLE mutex = ::CreateMutexA(nullptr, FALSE, name.c_str());
    // Read at once: any later call may overwrite it.
    const DWORD error = ::GetLastError();
    if (mutex == nullptr) {
        return;
    }
    if (error == ERROR_ALREADY_EXISTS) {
        another_instance_runs_ = true;
        // Holding it would only keep the mark alive after the first instance has ended.
        ::CloseHandle(mutex);
        return;
    }
    handle_ = std::make_unique<Handle>(mutex);
}

SingleInstanceMarker::~SingleInstanceMarker() = default;
