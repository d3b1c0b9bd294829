#pragma once

#include <memory>

#include "table_rows.h"

// Reads the two connection tables for one snapshot. A source lives for one snapshot only, so
// whatever it needs to find the owning processes is gathered once and shared by both reads.
class ConnectionTableSource {
  public:
    virtual ~ConnectionTableSource() = default;

    // Rows in the order of the table; neither read sorts nor filters.
    virtual TableRead<TcpTableRow> ReadTcpTable() = 0;
    virtual TableRead<UdpTableRow> ReadUdpTable() = 0;
};

// The deliverable's own table source. Each table-source library defines it, and an executable
// links exactly one of them.
std::unique_ptr<ConnectionTableSource> OpenConnectionTableSource();
