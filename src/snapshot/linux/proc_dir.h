#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Small RAII helpers for walking /proc, where every entry may vanish between two calls.

class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        Reset(other.Release());
        return *this;
    }
    ~UniqueFd() { Reset(); }

    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void Reset(int fd = -1) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }

  private:
    int fd_ = -1;
};

// A directory stream that owns its descriptor.
class DirStream {
  public:
    // Takes ownership of dir_fd whether or not the stream could be made.
    explicit DirStream(UniqueFd dir_fd) {
        if (dir_fd.Valid()) {
            const int fd = dir_fd.Release();
            dir_ = ::fdopendir(fd);
            if (!dir_) {
                ::close(fd);
            }
        }
    }
    DirStream(const DirStream&) = delete;
    DirStream& operator=(const DirStream&) = delete;
    ~DirStream() {
        if (dir_) {
            ::closedir(dir_);
        }
    }

    bool Valid() const { return dir_ != nullptr; }
    int Fd() const { return ::dirfd(dir_); }
    // Next entry name, or nullptr at the end.
    const char* Next() {
        const dirent* entry = ::readdir(dir_);
        return entry ? entry->d_name : nullptr;
    }

  private:
    DIR* dir_ = nullptr;
};

inline UniqueFd OpenDirectoryAt(int parent_fd, const char* path) {
    return UniqueFd(::openat(parent_fd, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// The PID named by a /proc entry, or nothing for the entries that are not processes.
inline std::optional<uint32_t> PidOfEntryName(std::string_view name) {
    uint32_t pid = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (error != std::errc() || end != name.data() + name.size() || pid == 0) {
        return std::nullopt;
    }
    return pid;
}

// The target of a symbolic link, or nothing when it cannot be read.
std::optional<std::string> ReadLinkAt(int dir_fd, const char* path);

// The whole content of a small file (a /proc file reads as size 0, so it is read to its end).
std::optional<std::string> ReadSmallFileAt(int dir_fd, const char* path);
