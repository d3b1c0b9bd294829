/*
 * Turns the raw TCP and UDP tables into snapshot records of text fields, each naming its owning
 * process. BuildConnectionTables takes one process snapshot, then reads and converts the TCP table
 * and only after it the UDP table. Each record's owner is filled through IdentityCache, so path
 * and version lookups happen once per PID. The text helpers give the exact forms the records keep.
 */
#include "connection_records.h"

#include <charconv>
#include <cstring>
#include <unordered_map>

// Filled by RefreshConnectionTables, which replaces both on each call.
std::vector<File_Rec> TcpRecords;
std::vector<File_Rec> UdpRecords;

std::string UnsignedText(uint32_t value) {
    // Ten bytes hold the longest uint32, 4294967295.
    char digits[10];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return std::string(digits, end);
}

std::string DottedQuad(uint32_t addr_field) {
    unsigned char bytes[4];
    std::memcpy(bytes, &addr_field, sizeof bytes);
    char text[16];
    char* out = text;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            *out++ = '.';
        }
        out = std::to_chars(out, text + sizeof text, bytes[i]).ptr;
    }
    return std::string(text, out);
}

std::string PortText(uint32_t port_field) {
    return UnsignedText(HostPortOfField(port_field));
}

namespace {

struct ProcessIdentity {
    std::string exe_name;
    std::string exe_path;
    VersionStrings version;
};

// Looks each PID up once per snapshot; every row of a process gets the same texts.
class IdentityCache {
  public:
    IdentityCache(ProcessIdentitySource& source, const ProcessSnapshot& processes)
        : source_(source), processes_(processes) {}

    const ProcessIdentity& Of(uint32_t pid) {
        // A new PID gets a default entry that is filled in place. unordered_map keeps references
        // stable, so a returned reference survives later insertions for as long as the cache
        // lives.
        auto [it, inserted] = by_pid_.try_emplace(pid);
        if (inserted) {
            ProcessIdentity& identity = it->second;
            identity.exe_name = GetProcessExeName(processes_, pid);
            identity.exe_path = source_.GetProcessFilePath(pid);
            // A process whose path could not be read keeps empty version strings, and no version
            // lookup is made for an empty file name.
            if (!identity.exe_path.empty()) {
                identity.version = source_.GetFileVersionStrings(identity.exe_path);
            }
        }
        return it->second;
    }

  private:
    ProcessIdentitySource& source_;
    const ProcessSnapshot& processes_;
    std::unordered_map<uint32_t, ProcessIdentity> by_pid_;
};

void FillOwner(File_Rec& record, uint32_t pid, IdentityCache& identities) {
    const ProcessIdentity& identity = identities.Of(pid);
    record.PID = UnsignedText(pid);
    record.ExeName = identity.exe_name;
    record.ExePath = identity.exe_path;
    record.Description = identity.version.description;
    record.Company = identity.version.company;
}

}  // namespace

SnapshotReport BuildConnectionTables(ConnectionTableSource& tables, ProcessIdentitySource& identity,
                                     std::vector<File_Rec>& tcp_records,
                                     std::vector<File_Rec>& udp_records) {
    SnapshotReport report;
    // One process list serves both tables, so within this snapshot a PID gives the same executable
    // name in every row.
    const ProcessSnapshot processes = identity.TakeProcessSnapshot();
    IdentityCache identities(identity, processes);

    // The TCP table is read and converted wholly before the UDP table is read.
    TableRead<TcpTableRow> tcp = tables.ReadTcpTable();
    // The status and error are kept even when the read was partial, and the rows that did arrive
    // are still converted.
    report.tcp_status = tcp.status;
    report.tcp_error = std::move(tcp.error);
    // Clearing before the resize makes every record start from its defaults: Mark empty, and in
    // UDP records State 0 and empty remote fields.
    tcp_records.clear();
    tcp_records.resize(tcp.rows.size());
    for (std::size_t i = 0; i < tcp.rows.size(); ++i) {
        const TcpTableRow& row = tcp.rows[i];
        File_Rec& record = tcp_records[i];
        record.State = static_cast<int32_t>(row.state);
        record.LocalAddr = DottedQuad(row.local_addr);
        record.LocalPort = PortText(row.local_port);
        record.RemoteAddr = DottedQuad(row.remote_addr);
        record.RemotePort = PortText(row.remote_port);
        FillOwner(record, row.owning_pid, identities);
    }

    TableRead<UdpTableRow> udp = tables.ReadUdpTable();
    report.udp_status = udp.status;
    report.udp_error = std::move(udp.error);
    udp_records.clear();
    udp_records.resize(udp.rows.size());
    for (std::size_t i = 0; i < udp.rows.size(); ++i) {
        const UdpTableRow& row = udp.rows[i];
        File_Rec& record = udp_records[i];
        record.LocalAddr = DottedQuad(row.local_addr);
        record.LocalPort = PortText(row.local_port);
        FillOwner(record, row.owning_pid, identities);
    }
    return report;
}
