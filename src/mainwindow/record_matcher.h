#pragma once

#include <cstdint>
#include <unordered_map>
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

    // The first untaken record with the row's keys, or nullptr.
    File_Rec* FindUntaken(const TMyRec& row);

  private:
    uint64_t HashOf(const std::string& pid, const std::string& local_addr,
                    const std::string& local_port, const std::string& remote_addr,
                    const std::string& remote_port) const;

    std::vector<File_Rec>& records_;
    RowProtocol protocol_;
    std::unordered_map<uint64_t, uint32_t> first_with_hash_;
    std::vector<uint32_t> next_with_same_hash_;  // in record order
};

inline constexpr const char* kMatchedMark = "ok";
