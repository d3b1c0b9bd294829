#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The list of running processes as (PID, executable file name) pairs, taken once per snapshot.
class ProcessSnapshot {
  public:
    struct Entry {
        uint32_t pid = 0;
        std::string exe_name;
    };

    ProcessSnapshot() = default;  // not taken: every name lookup gives empty text
    explicit ProcessSnapshot(std::vector<Entry> entries);

    bool Taken() const { return taken_; }
    const std::vector<Entry>& Entries() const { return entries_; }
    // The name of the first entry with this PID, or nullptr.
    const std::string* FindExeName(uint32_t pid) const;

  private:
    std::vector<Entry> entries_;
    std::unordered_map<uint32_t, std::size_t> first_index_of_pid_;
    bool taken_ = false;
};

struct VersionStrings {
    std::string description;
    std::string company;
};

// --- Portable lookups -------------------------------------------------------------------------

// The executable name of the first process with this PID in the snapshot, or empty text.
std::string GetProcessExeName(const ProcessSnapshot& snapshot, uint32_t pid);

// The StringFileInfo block name of a version resource's first translation entry (language ID
// bytes b0 b1, code page bytes b2 b3, as stored): "%.2X" of b1 b0 b3 b2.
std::string MakeVersionKey(const unsigned char translation[4]);

// --- Platform lookups (one definition per platform folder) ------------------------------------

ProcessSnapshot TakeProcessSnapshot();

// Full path of the process's executable, or empty text when it cannot be read.
std::string GetProcessFilePath(uint32_t pid);

// Description and company of an executable; both empty when the file has none or cannot be read,
// and the company is empty whenever the description is.
void GetFileVersionStrings(const std::string& file_name, std::string& company,
                           std::string& description);

// The folder of the operating system's own programs; ending a process whose file lies there asks
// for confirmation first.
std::string SystemProgramsDirectory();

// An opaque handle to the privileges of a process (a token on Windows, a capability state on
// Linux); pointer-sized on both.
using TokenHandle = void*;

bool SetTokenPrivilege(TokenHandle token, const char* privilege_name, bool enable);

// Widens what this process may inspect of other users' processes; true when that is in effect.
bool EnableDebugPrivilege();
