#include "record_matcher.h"

#include <functional>
#include <string_view>

namespace {

constexpr uint32_t kNoRecord = UINT32_MAX;

uint64_t Mix(uint64_t seed, const std::string& text) {
    const uint64_t h = std::hash<std::string_view>{}(text);
    return seed ^ (h + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2));
}

}  // namespace

RecordMatcher::RecordMatcher(std::vector<File_Rec>& records, RowProtocol protocol)
    : records_(records), protocol_(protocol), next_with_same_hash_(records.size(), kNoRecord) {
    first_with_hash_.reserve(records.size());
    // Built from the back so that every chain runs in record order.
    for (std::size_t i = records.size(); i-- > 0;) {
        const File_Rec& r = records[i];
        const uint64_t hash = HashOf(r.PID, r.LocalAddr, r.LocalPort, r.RemoteAddr, r.RemotePort);
        auto [it, inserted] = first_with_hash_.try_emplace(hash, static_cast<uint32_t>(i));
        if (!inserted) {
            next_with_same_hash_[i] = it->second;
            it->second = static_cast<uint32_t>(i);
        }
    }
}

uint64_t RecordMatcher::HashOf(const std::string& pid, const std::string& local_addr,
                               const std::string& local_port, const std::string& remote_addr,
                               const std::string& remote_port) const {
    uint64_t hash = Mix(Mix(Mix(0, pid), local_addr), local_port);
    if (protocol_ == RowProtocol::Tcp) {
        hash = Mix(Mix(hash, remote_addr), remote_port);
    }
    return hash;
}

File_Rec* RecordMatcher::FindUntaken(const TMyRec& row) {
    const auto it = first_with_hash_.find(
        HashOf(row.PID, row.LocalAddr, row.LocalPort, row.RemoteAddr, row.RemotePort));
    if (it == first_with_hash_.end()) {
        return nullptr;
    }
    const bool tcp = protocol_ == RowProtocol::Tcp;
    for (uint32_t i = it->second; i != kNoRecord; i = next_with_same_hash_[i]) {
        File_Rec& r = records_[i];
        const bool same_keys =
            r.PID == row.PID && r.LocalAddr == row.LocalAddr && r.LocalPort == row.LocalPort &&
            (!tcp || (r.RemoteAddr == row.RemoteAddr && r.RemotePort == row.RemotePort));
        if (same_keys && r.Mark != kMatchedMark) {
            return &r;
        }
    }
    return nullptr;
}
