#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "identity_source.h"
#include "table_source.h"

// One connection or endpoint of a snapshot, all fields as text except the TCP state.
struct File_Rec {
    int32_t State = 0;  // TCP state number 1..12; 0 in UDP records
    std::string LocalAddr;
    std::string LocalPort;
    std::string RemoteAddr;  // empty in UDP records
    std::string RemotePort;  // empty in UDP records
    std::string PID;
    std::string ExeName;
    std::string ExePath;
    std::string Description;
    std::string Company;
    std::string Mark;  // empty from the snapshot; the list merge writes "ok" into matched records

    bool operator==(const File_Rec&) const = default;
};

// The last snapshot, one record per table row in table order.
extern std::vector<File_Rec> TcpRecords;
extern std::vector<File_Rec> UdpRecords;

// How the last snapshot went. Tables that could not be read wholly still give the rows read.
struct SnapshotReport {
    TableReadStatus tcp_status = TableReadStatus::Complete;
    TableReadStatus udp_status = TableReadStatus::Complete;
    std::string tcp_error;
    std::string udp_error;
};

// Replaces TcpRecords and UdpRecords with a fresh snapshot of the system's tables, read through
// the table source this executable was linked with.
SnapshotReport RefreshConnectionTables();

// Builds a snapshot from the given source and lookups into the given arrays. Identity lookups are
// made once per distinct PID; the results are the ones a lookup per row would give.
SnapshotReport BuildConnectionTables(ConnectionTableSource& tables, ProcessIdentitySource& identity,
                                     std::vector<File_Rec>& tcp_records,
                                     std::vector<File_Rec>& udp_records);

// Text forms of the row fields, byte for byte as the records hold them.
std::string DottedQuad(uint32_t addr_field);
std::string PortText(uint32_t port_field);
std::string UnsignedText(uint32_t value);
