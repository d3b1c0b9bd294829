// Compiled into each table-source library, so RefreshConnectionTables reads the tables through
// the source that the executable was linked with.
#include "connection_records.h"

SnapshotReport RefreshConnectionTables() {
    SystemProcessIdentity identity;
    const std::unique_ptr<ConnectionTableSource> tables = OpenConnectionTableSource();
    return BuildConnectionTables(*tables, identity, TcpRecords, UdpRecords);
}
