// Feeds arbitrary bytes to the decoders of the raw IP Helper tables, with each row stride.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "table_rows.h"

namespace {

// The first four bytes are a little-endian row count, capped at the number of whole rows of
// `stride` bytes that fit after them. For example, 54 bytes with stride 24 and a declared 5 gives
// min(5, 50 / 24 = 2) = 2. Inputs under four bytes give 0.
std::size_t ExpectedRows(std::span<const std::byte> table, std::size_t stride) {
    if (table.size() < 4) {
        return 0;
    }
    uint32_t declared = 0;
    // The count is built from byte 3 down to byte 0, so byte 0 is the lowest: bytes 01 02 00 00
    // give 0x201 = 513.
    for (int i = 3; i >= 0; --i) {
        declared = declared << 8 | static_cast<uint32_t>(table[static_cast<std::size_t>(i)]);
    }
    const std::size_t available = (table.size() - 4) / stride;
    return declared < available ? declared : available;
}

uint32_t StoredWord(std::span<const std::byte> table, std::size_t offset) {
    uint32_t value;
    // memcpy reads the word in its stored byte order without an aligned access, matching addresses
    // kept as raw bytes.
    std::memcpy(&value, table.data() + offset, sizeof value);
    return value;
}

void CheckTcp(std::span<const std::byte> table, std::size_t stride) {
    const auto rows = DecodeTcpTable(table, stride);
    if (rows.size() != ExpectedRows(table, stride)) {
        std::abort();
    }
    // The addresses are raw bytes; a decoder that swapped them would show wrong hosts.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Row i starts after the 4-byte count; its local address is at offset 4 and its remote
        // address at offset 12.
        const std::size_t row = 4 + i * stride;
        if (rows[i].local_addr != StoredWord(table, row + 4) ||
            rows[i].remote_addr != StoredWord(table, row + 12) || rows[i].local_port > 0xFFFF ||
            rows[i].remote_port > 0xFFFF) {
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::span<const std::byte> table(reinterpret_cast<const std::byte*>(data), size);
    // Both TCP strides run over the same bytes, so each row layout meets every input.
    CheckTcp(table, kTcpRowStrideWithExtraField);
    CheckTcp(table, kTcpRowStride);

    const auto udp = DecodeUdpTable(table);
    if (udp.size() != ExpectedRows(table, kUdpRowStride)) {
        std::abort();
    }
    for (std::size_t i = 0; i < udp.size(); ++i) {
        // A UDP row's local address is its first word.
        if (udp[i].local_addr != StoredWord(table, 4 + i * kUdpRowStride) ||
            udp[i].local_port > 0xFFFF) {
            std::abort();
        }
    }
    return 0;
}
