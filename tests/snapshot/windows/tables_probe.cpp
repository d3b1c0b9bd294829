// Takes one snapshot through the table source it is linked with and prints what it read. Linked
// with the PLinkscope source it shows which IP Helper entry points that source imports.
#include <cstdio>

#include "connection_records.h"

int main() {
    const SnapshotReport report = RefreshConnectionTables();
    std::printf("TCP rows: %zu %s\nUDP rows: %zu %s\n", TcpRecords.size(), report.tcp_error.c_str(),
                UdpRecords.size(), report.udp_error.c_str());
    const bool read = report.tcp_status == TableReadStatus::Complete &&
                      report.udp_status == TableReadStatus::Complete;
    return read ? 0 : 1;
}
