/*
 * Indexes a process list by PID and formats version-resource block keys; the index keeps the first
 * entry for each PID, so a later duplicate never replaces it.
 */
#include "process_identity.h"

#include <cstdio>

ProcessSnapshot::ProcessSnapshot(std::vector<Entry> entries)
    : entries_(std::move(entries)), taken_(true) {
    first_index_of_pid_.reserve(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        first_index_of_pid_.try_emplace(entries_[i].pid, i);
    }
}

const std::string* ProcessSnapshot::FindExeName(uint32_t pid) const {
    const auto it = first_index_of_pid_.find(pid);
    return it == first_index_of_pid_.end() ? nullptr : &entries_[it->second].exe_name;
}

std::string GetProcessExeName(const ProcessSnapshot& snapshot, uint32_t pid) {
    const std::string* name = snapshot.FindExeName(pid);
    return name ? *name : std::string();
}

std::string MakeVersionKey(const unsigned char translation[4]) {
    // Nine bytes hold eight hex digits and the terminator; bytes {0x09,0x04,0xB0,0x04} give
    // "040904B0".
    char key[9];
    std::snprintf(key, sizeof key, "%.2X%.2X%.2X%.2X", translation[1], translation[0],
                  translation[3], translation[2]);
    return key;
}
