#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// One row of the system's IPv4 TCP table with its owning process. Addresses hold the four
// address bytes in network order exactly as they lie in memory; a port field holds the port's
// two bytes in network order in its low 16 bits, and only those are meaningful.
struct TcpTableRow {
    uint32_t state = 0;  // 1..12, the Windows MIB_TCP_STATE numbering on every platform
    uint32_t local_addr = 0;
    uint32_t local_port = 0;
    uint32_t remote_addr = 0;
    uint32_t remote_port = 0;
    uint32_t owning_pid = 0;

    bool operator==(const TcpTableRow&) const = default;
};

struct UdpTableRow {
    uint32_t local_addr = 0;
    uint32_t local_port = 0;
    uint32_t owning_pid = 0;

    bool operator==(const UdpTableRow&) const = default;
};

// What one read of a table gave. A read that stops part-way keeps the rows it had so far.
enum class TableReadStatus {
    Complete,
    Partial,     // some rows, then an error or a truncated answer
    Unreadable,  // the table could not be opened or asked for at all
};

template <typename Row>
struct TableRead {
    std::vector<Row> rows;
    TableReadStatus status = TableReadStatus::Complete;
    std::string error;  // why the read stopped; empty when Complete
};

// Row strides of the raw tables that the Windows IP Helper calls hand out.
inline constexpr std::size_t kTcpRowStrideWithExtraField = 28;  // InternalGetTcpTable2
inline constexpr std::size_t kTcpRowStride = 24;                // AllocateAndGetTcpExTableFromStack
inline constexpr std::size_t kUdpRowStride = 12;

// Decode a raw table: a little-endian 32-bit row count at offset 0, then the rows back to back.
// A count larger than the bytes given is cut to the rows that fit.
std::vector<TcpTableRow> DecodeTcpTable(std::span<const std::byte> table, std::size_t stride);
std::vector<UdpTableRow> DecodeUdpTable(std::span<const std::byte> table);

// Builds a port field (network order in the low 16 bits) from a host-order port number.
uint32_t PortFieldFromHost(uint16_t port);
// Host-order port number of a port field; the upper 16 bits are ignored.
uint16_t HostPortOfField(uint32_t port_field);
// Address field (network order in memory) from the address written as a.b.c.d.
uint32_t AddrFieldFromOctets(uint8_t a, uint8_t b, uint8_t c, uint8_t d);
