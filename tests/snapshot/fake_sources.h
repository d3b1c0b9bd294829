/*
 * Test doubles for the two interfaces BuildConnectionTables reads from. FakeTableSource returns a
 * copy of whichever preset TableRead a test assigned and counts the calls. FakeIdentity answers
 * from fixed maps, tallies each path and version lookup by key, and returns empty values for
 * unknown keys.
 */
#pragma once

#include <map>
#include <string>
#include <vector>

#include "connection_records.h"

// A table source that hands out rows the test chose.
class FakeTableSource final : public ConnectionTableSource {
  public:
    TableRead<TcpTableRow> tcp;
    TableRead<UdpTableRow> udp;
    int tcp_reads = 0;
    int udp_reads = 0;

    TableRead<TcpTableRow> ReadTcpTable() override {
        ++tcp_reads;
        return tcp;
    }
    TableRead<UdpTableRow> ReadUdpTable() override {
        ++udp_reads;
        return udp;
    }
};

// Process lookups from fixed tables, counting how often each is asked.
class FakeIdentity final : public ProcessIdentitySource {
  public:
    std::vector<ProcessSnapshot::Entry> processes;
    bool snapshot_fails = false;
    std::map<uint32_t, std::string> paths;
    std::map<std::string, VersionStrings> versions;
    int snapshots_taken = 0;
    std::map<uint32_t, int> path_lookups;
    std::map<std::string, int> version_lookups;

    ProcessSnapshot TakeProcessSnapshot() override {
        ++snapshots_taken;
        // With snapshot_fails set, the snapshot is default-constructed and holds none of the
        // preset entries, yet the call is still counted.
        return snapshot_fails ? ProcessSnapshot() : ProcessSnapshot(processes);
    }
    std::string GetProcessFilePath(uint32_t pid) override {
        ++path_lookups[pid];
        const auto it = paths.find(pid);
        return it == paths.end() ? std::string() : it->second;
    }
    VersionStrings GetFileVersionStrings(const std::string& file_name) override {
        ++version_lookups[file_name];
        const auto it = versions.find(file_name);
        return it == versions.end() ? VersionStrings{} : it->second;
    }
};
