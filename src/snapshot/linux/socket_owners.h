#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

// Which process holds each socket inode, from one walk of every /proc/PID/fd folder (the way
// `ss -p` maps sockets to processes). Built once per snapshot.
class SocketOwners {
  public:
    SocketOwners() = default;
    explicit SocketOwners(std::unordered_map<uint64_t, uint32_t> owner_of_inode)
        : owner_of_inode_(std::move(owner_of_inode)) {}

    // Processes whose descriptors cannot be read (gone, or not ours to read) are passed over.
    static SocketOwners Scan(const std::string& proc_root = "/proc");

    // A socket held by several processes belongs to the lowest PID; no holder gives PID 0.
    uint32_t OwnerOf(uint64_t inode) const;
    std::size_t Size() const { return owner_of_inode_.size(); }

  private:
    std::unordered_map<uint64_t, uint32_t> owner_of_inode_;
};
