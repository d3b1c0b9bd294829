#include "single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

// The mark is a lock on a file in the user's runtime folder, which only that user can write to,
// so nobody else can take the mark first. Without such a folder it is a UNIX socket bound to a
// name in the abstract namespace, with the user id in the name to keep users apart. Either way
// the kernel drops it with the last descriptor, so a crash leaves nothing behind.
struct SingleInstanceMarker::Handle {
    explicit Handle(int descriptor) : fd(descriptor) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { ::close(fd); }
    int fd;
};

namespace {

enum class Mark { Taken, HeldElsewhere, Unavailable };

// On Taken, *locked_fd is the descriptor that holds the lock.
Mark LockInRuntimeFolder(const std::string& name, int* locked_fd);

}  // namespace

SingleInstanceMarker::SingleInstanceMarker(std::string name) {
    int locked_fd = -1;
    switch (LockInRuntimeFolder(name, &locked_fd)) {
        case Mark::Taken:
            handle_ = std::make_unique<Handle>(locked_fd);
            return;
        case Mark::HeldElsewhere:
            another_instance_runs_ = true;
            return;
        case Mark::Unavailable:
            break;
    }
    const std::string abstract_name = name + "-" + std::to_string(getuid());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The leading zero byte of sun_path selects the abstract namespace.
    if (abstract_name.size() + 1 > sizeof address.sun_path) {
        return;
    }
    std::memcpy(address.sun_path + 1, abstract_name.data(), abstract_name.size());
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + abstract_name.size());

    // Close-on-exec: a program started from here must not keep the mark alive after we end.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return;
    }
    auto handle = std::make_unique<Handle>(fd);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
        handle_ = std::move(handle);
        return;
    }
    another_instance_runs_ = errno == EADDRINUSE;
}

SingleInstanceMarker::~SingleInstanceMarker() = default;

namespace {

Mark LockInRuntimeFolder(const std::string& name, int* locked_fd) {
    const char* folder = std::getenv("XDG_RUNTIME_DIR");
    if (folder == nullptr || folder[0] != '/') {
        return Mark::Unavailable;
    }
    const std::string path = std::string(folder) + "/" + name + ".lock";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return Mark::Unavailable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        *locked_fd = fd;
        return Mark::Taken;
    }
    const bool held_elsewhere = errno == EWOULDBLOCK;
    ::close(fd);
    return held_elsewhere ? Mark::HeldElsewhere : Mark::Unavailable;
}

}  // namespace
