#include "socket_owners.h"

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "proc_dir.h"

namespace {

// "socket:[12345]" gives 12345; anything else is not a socket.
std::optional<uint64_t> SocketInodeOfLink(std::string_view link) {
    constexpr std::string_view kPrefix = "socket:[";
    if (link.size() <= kPrefix.size() + 1 || link.substr(0, kPrefix.size()) != kPrefix ||
        link.back() != ']') {
        return std::nullopt;
    }
    const char* first = link.data() + kPrefix.size();
    const char* last = link.data() + link.size() - 1;
    uint64_t inode = 0;
    const auto [end, error] = std::from_chars(first, last, inode);
    if (error != std::errc() || end != last || inode == 0) {
        return std::nullopt;
    }
    return inode;
}

void AddSocketsOfProcess(int proc_fd, const char* pid_name, uint32_t pid,
                         std::unordered_map<uint64_t, uint32_t>& owners) {
    char fd_dir_path[32];
    std::snprintf(fd_dir_path, sizeof fd_dir_path, "%s/fd", pid_name);
    DirStream fds(OpenDirectoryAt(proc_fd, fd_dir_path));
    if (!fds.Valid()) {
        return;  // gone, or another user's process we may not look into
    }
    char link[64];
    while (const char* name = fds.Next()) {
        if (name[0] == '.') {
            continue;
        }
        // Socket links are short; a longer target is never a socket, so no retry is needed.
        const ssize_t length = ::readlinkat(fds.Fd(), name, link, sizeof link);
        if (length <= 0 || static_cast<std::size_t>(length) >= sizeof link) {
            continue;
        }
        const auto inode =
            SocketInodeOfLink(std::string_view(link, static_cast<std::size_t>(length)));
        if (!inode) {
            continue;
        }
        auto [it, inserted] = owners.try_emplace(*inode, pid);
        if (!inserted && pid < it->second) {
            it->second = pid;
        }
    }
}

}  // namespace

SocketOwners SocketOwners::Scan(const std::string& proc_root) {
    DirStream proc(UniqueFd(::open(proc_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
    if (!proc.Valid()) {
        return SocketOwners();
    }
    std::vector<std::pair<uint32_t, std::string>> processes;
    while (const char* name = proc.Next()) {
        if (const auto pid = PidOfEntryName(name)) {
            processes.emplace_back(*pid, name);
        }
    }

    // Reading every descriptor link is most of a snapshot's time and almost all of it in the
    // kernel, so the processes are shared out among the cores; the walk still ends before the
    // snapshot goes on.
    constexpr std::size_t kProcessesWorthAThread = 64;
    const std::size_t workers = std::clamp<std::size_t>(
        std::min<std::size_t>(std::thread::hardware_concurrency(), 4), 1,
        std::max<std::size_t>(processes.size() / kProcessesWorthAThread, 1));
    std::vector<std::unordered_map<uint64_t, uint32_t>> found(workers);
    auto walk_share = [&](std::size_t share) {
        found[share].reserve(4096);
        for (std::size_t i = share; i < processes.size(); i += workers) {
            AddSocketsOfProcess(proc.Fd(), processes[i].second.c_str(), processes[i].first,
                                found[share]);
        }
    };
    {
        std::vector<std::jthread> helpers;
        for (std::size_t share = 1; share < workers; ++share) {
            helpers.emplace_back(walk_share, share);
        }
        walk_share(0);
    }

    std::unordered_map<uint64_t, uint32_t>& owners = found[0];
    for (std::size_t share = 1; share < workers; ++share) {
        for (const auto& [inode, pid] : found[share]) {
            auto [it, inserted] = owners.try_emplace(inode, pid);
            if (!inserted && pid < it->second) {
                it->second = pid;
            }
        }
    }
    return SocketOwners(std::move(owners));
}

uint32_t SocketOwners::OwnerOf(uint64_t inode) const {
    if (inode == 0) {
        return 0;  // time-wait and request sockets have no inode and no owner
    }
    const auto it = owner_of_inode_.find(inode);
    return it == owner_of_inode_.end() ? 0 : it->second;
}
