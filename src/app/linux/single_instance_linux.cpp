#include "single_instance.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

// The mark is a UNIX socket bound to a name in the abstract namespace: only one socket can hold
// a name, and the kernel frees the name with the last descriptor, so a crash leaves nothing
// behind. Abstract names have no owner, hence the user id in the name keeps users apart.
struct SingleInstanceMarker::Handle {
    explicit Handle(int descriptor) : fd(descriptor) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { ::close(fd); }
    int fd;
};

SingleInstanceMarker::SingleInstanceMarker(std::string name) {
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
