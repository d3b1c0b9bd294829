#pragma once

#include <cstdint>
#include <vector>

#include "connection_records.h"
#include "connection_rows.h"

// Finds a row's connection in a fresh snapshot through a hash of its keys: PID and both
// endpoints for TCP, PID and the local endpoint for UDP. Each record matches at most one row (the
// first record with equal keys that no row has taken yet), so rows for duplicate keys never
// pile up from refresh to refresh.
class RecordMatcher {
  public:
    RecordMatcher(std::vector<File_Rec>& records, RowProtocol protocol);

    uint64_t KeyHash(const TMyRec& row) const;
    // Starts loading what FindUntaken will read for this hash; rows and records are spread over
    // memory, and a refresh of many rows mostly waits for them.
    void Prefetch(uint64_t key_hash) const;
    // The first untaken record with the row's keys, or nullptr.
    File_Rec* FindUntaken(const TMyRec& row, uint64_t key_hash);

  private:
    struct Slot {
        uint64_t hash;
        uint32_t first;  // record index, or kEmpty
    };

    // The slot holding this hash, or the empty slot where it would go.
    std::size_t SlotIndexOf(uint64_t hash) const;

    std::vector<File_Rec>& records_;
    RowProtocol protocol_;
    std::vector<Slot> slots_;                    // open addressing, a power of two long
    std::vector<uint32_t> next_with_same_hash_;  // in record order
};

inline constexpr const char* kMatchedMark = "ok";
