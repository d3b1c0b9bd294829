/*
 * Reads link targets and whole small files relative to an open directory descriptor, so /proc
 * entries can be read without building full paths; both give nothing on any failure, such as an
 * entry that vanished.
 */
#include "proc_dir.h"

#include <cerrno>

std::optional<std::string> ReadLinkAt(int dir_fd, const char* path) {
    std::string target(256, '\0');
    for (;;) {
        const ssize_t length = ::readlinkat(dir_fd, path, target.data(), target.size());
        if (length < 0) {
            return std::nullopt;
        }
        // readlinkat writes no terminator and returns the byte count; only a count below the room
        // proves nothing was cut, so a 256-byte target is read again with 512.
        if (static_cast<std::size_t>(length) < target.size()) {
            target.resize(static_cast<std::size_t>(length));
            return target;
        }
        target.resize(target.size() * 2);  // may have been cut short: ask again with more room
    }
}

std::optional<std::string> ReadSmallFileAt(int dir_fd, const char* path) {
    const UniqueFd fd(::openat(dir_fd, path, O_RDONLY | O_CLOEXEC));
    if (!fd.Valid()) {
        return std::nullopt;
    }
    std::string content;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd.Get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        if (got == 0) {
            return content;
        }
        content.append(buffer, static_cast<std::size_t>(got));
    }
}
