/*
 * Indexes a snapshot's records by a hash of their key fields, so a list row can find its record
 * without a scan. The constructor fills an open-addressed slot table: each slot holds a hash and
 * the first record with that hash, and each record links to the next one with the same hash.
 * Callers get a row's hash from KeyHash, may Prefetch it, then call FindUntaken, which walks that
 * chain.
 */
#include "record_matcher.h"

#include <bit>
#include <functional>
#include <string_view>

namespace {

// Marks both an empty slot and the end of a chain, so record indices must stay below it.
constexpr uint32_t kNone = UINT32_MAX;

// Folds the text's hash into the seed; the shifts of the seed make the order of the fields count.
uint64_t Mix(uint64_t seed, const std::string& text) {
    const uint64_t h = std::hash<std::string_view>{}(text);
    return seed ^ (h + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2));
}

uint64_t KeyHashOf(RowProtocol protocol, const std::string& pid, const std::string& local_addr,
                   const std::string& local_port, const std::string& remote_addr,
                   const std::string& remote_port) {
    // UDP keys stop at the local endpoint, so the empty remote fields of UDP records never enter
    // the hash.
    uint64_t hash = Mix(Mix(Mix(0, pid), local_addr), local_port);
    if (protocol == RowProtocol::Tcp) {
        hash = Mix(Mix(hash, remote_addr), remote_port);
    }
    return hash;
}

}  // namespace

RecordMatcher::RecordMatcher(std::vector<File_Rec>& records, RowProtocol protocol)
    : records_(records),
      protocol_(protocol),
      slots_(std::bit_ceil(records.size() * 2 + 2), Slot{0, kNone}),
      next_with_same_hash_(records.size(), kNone) {
    // Built from the back so that every chain runs in record order.
    for (std::size_t i = records.size(); i-- > 0;) {
        const File_Rec& r = records[i];
        const uint64_t hash =
            KeyHashOf(protocol_, r.PID, r.LocalAddr, r.LocalPort, r.RemoteAddr, r.RemotePort);
        Slot& slot = slots_[SlotIndexOf(hash)];
        if (slot.first != kNone) {
            next_with_same_hash_[i] = slot.first;
        }
        slot = Slot{hash, static_cast<uint32_t>(i)};
    }
}

std::size_t RecordMatcher::SlotIndexOf(uint64_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        // Stops at the first slot holding this exact hash or at an empty one; a different hash
        // that lands here moves on to the next slot.
        if (slots_[at].first == kNone || slots_[at].hash == hash) {
            return at;
        }
    }
}

uint64_t RecordMatcher::KeyHash(const TMyRec& row) const {
    return KeyHashOf(protocol_, row.PID, row.LocalAddr, row.LocalPort, row.RemoteAddr,
                     row.RemotePort);
}

void RecordMatcher::Prefetch(uint64_t key_hash) const {
    const Slot& slot = slots_[key_hash & (slots_.size() - 1)];
    __builtin_prefetch(&slot);
    // Only the first probe slot is checked, so a hash placed further along is not prefetched;
    // FindUntaken still finds it.
    if (slot.hash == key_hash && slot.first != kNone) {
        const File_Rec& record = records_[slot.first];
        for (const void* field :
             {static_cast<const void*>(&record.LocalAddr),
              static_cast<const void*>(&record.RemotePort), static_cast<const void*>(&record.PID),
              static_cast<const void*>(&record.Mark)}) {
            __builtin_prefetch(field);
        }
    }
}

File_Rec* RecordMatcher::FindUntaken(const TMyRec& row, uint64_t key_hash) {
    const bool tcp = protocol_ == RowProtocol::Tcp;
    for (uint32_t i = slots_[SlotIndexOf(key_hash)].first; i != kNone;
         i = next_with_same_hash_[i]) {
        File_Rec& r = records_[i];
        // Equal hashes do not prove equal keys, so every field is compared, and the remote fields
        // only for TCP.
        const bool same_keys =
            r.PID == row.PID && r.LocalAddr == row.LocalAddr && r.LocalPort == row.LocalPort &&
            (!tcp || (r.RemoteAddr == row.RemoteAddr && r.RemotePort == row.RemotePort));
        if (same_keys && r.Mark != kMatchedMark) {
            return &r;
        }
    }
    return nullptr;
}
