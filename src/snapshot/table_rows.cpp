/*
 * Decodes raw IP Helper style tables, a little-endian row count followed by fixed-stride rows,
 * into TcpTableRow and UdpTableRow. It also converts ports and addresses between host numbers and
 * the rows' network-order fields. RowsThatFit bounds every decode to the bytes actually given, and
 * the field readers copy bytes with memcpy, so rows need no alignment.
 */
#include "table_rows.h"

#include <cstring>

namespace {

// Assembles the value byte by byte, so the count reads the same on any host byte order.
uint32_t ReadLittleEndian32(const std::byte* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Addresses keep their memory byte order: they are network-order bytes, not numbers.
uint32_t ReadBytesAsStored32(const std::byte* p) {
    uint32_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// Only the 16-bit word at the field's own offset carries the port.
uint32_t ReadPortField(const std::byte* p) {
    uint16_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// The count is the smaller of the declared rows and the whole rows after the 4-byte count: 100
// bytes at stride 24 give 4 rows even if 10 are declared, and under 4 bytes gives 0.
std::size_t RowsThatFit(std::span<const std::byte> table, std::size_t stride) {
    if (table.size() < 4) {
        return 0;
    }
    const std::size_t declared = ReadLittleEndian32(table.data());
    const std::size_t available = (table.size() - 4) / stride;
    return declared < available ? declared : available;
}

}  // namespace

std::vector<TcpTableRow> DecodeTcpTable(std::span<const std::byte> table, std::size_t stride) {
    std::vector<TcpTableRow> rows;
    // Strides of 24 or more are accepted; with 28 the extra trailing field of each row is skipped.
    if (stride < kTcpRowStride) {
        return rows;
    }
    const std::size_t count = RowsThatFit(table, stride);
    rows.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::byte* row = table.data() + 4 + i * stride;
        rows.push_back(TcpTableRow{
            .state = ReadLittleEndian32(row + 0),
            .local_addr = ReadBytesAsStored32(row + 4),
            .local_port = ReadPortField(row + 8),
            .remote_addr = ReadBytesAsStored32(row + 12),
            .remote_port = ReadPortField(row + 16),
            .owning_pid = ReadLittleEndian32(row + 20),
        });
    }
    return rows;
}

std::vector<UdpTableRow> DecodeUdpTable(std::span<const std::byte> table) {
    std::vector<UdpTableRow> rows;
    const std::size_t count = RowsThatFit(table, kUdpRowStride);
    rows.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::byte* row = table.data() + 4 + i * kUdpRowStride;
        rows.push_back(UdpTableRow{
            .local_addr = ReadBytesAsStored32(row + 0),
            .local_port = ReadPortField(row + 4),
            .owning_pid = ReadLittleEndian32(row + 8),
        });
    }
    return rows;
}

uint32_t PortFieldFromHost(uint16_t port) {
    // The high byte goes first in memory, so the field holds network order: port 80 stores bytes
    // 00 50.
    const unsigned char bytes[2] = {static_cast<unsigned char>(port >> 8),
                                    static_cast<unsigned char>(port & 0xFF)};
    uint16_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

uint16_t HostPortOfField(uint32_t port_field) {
    const uint16_t word = static_cast<uint16_t>(port_field);
    unsigned char bytes[2];
    std::memcpy(bytes, &word, sizeof word);
    return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
}

uint32_t AddrFieldFromOctets(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    const uint8_t bytes[4] = {a, b, c, d};
    uint32_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}
