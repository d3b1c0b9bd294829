/*
 * Checks DecodeTcpTable and DecodeUdpTable, which read raw table buffers laid out as a 32-bit row
 * count followed by fixed-size rows of little-endian words. TCP rows use a stride of 24 or 28
 * bytes, the longer form carrying one extra trailing field; UDP rows are 12 bytes. RawTable sets
 * the declared count apart from the rows actually present, which shows the decoders clip the count
 * to the whole rows the buffer holds. The last test pins the text helpers the other tests compare
 * through.
 */
#include "table_rows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "connection_records.h"

namespace {

// A raw table as the IP Helper calls hand it out: a row count, then rows of little-endian words.
class RawTable {
  public:
    RawTable(uint32_t declared_rows, std::size_t stride, std::size_t rows_present)
        : bytes_(4 + stride * rows_present), stride_(stride) {
        PutWord(0, declared_rows);
    }
    // Writes the least significant byte first; at() throws on a bad offset instead of writing past
    // the buffer.
    void PutWord(std::size_t offset, uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            bytes_.at(offset + i) = static_cast<std::byte>(value >> (8 * i));
        }
    }
    void PutBytes(std::size_t offset, std::initializer_list<uint8_t> bytes) {
        for (const uint8_t b : bytes) {
            bytes_.at(offset++) = static_cast<std::byte>(b);
        }
    }
    // Rows begin after the 4-byte count, so row 1 starts at 32 with stride 28.
    std::size_t RowStart(std::size_t row) const { return 4 + row * stride_; }
    std::span<const std::byte> Bytes() const { return bytes_; }

  private:
    std::vector<std::byte> bytes_;
    std::size_t stride_;
};

TEST(DecodeTcpTable, EmptyTableGivesNoRows) {
    EXPECT_TRUE(DecodeTcpTable(RawTable(0, 28, 0).Bytes(), kTcpRowStrideWithExtraField).empty());
    // An empty span, without even a count word, must decode to nothing.
    EXPECT_TRUE(DecodeTcpTable({}, kTcpRowStride).empty());
    EXPECT_TRUE(DecodeUdpTable(RawTable(0, 12, 0).Bytes()).empty());
}

// Row 1's state and PID lie at table offsets 32/52 with stride 28 and 28/48 with stride 24.
TEST(DecodeTcpTable, ReadsSecondRowAtTheOffsetsOfEachStride) {
    struct Case {
        std::size_t stride;
        std::size_t state_offset;
        std::size_t pid_offset;
    };
    for (const Case c : {Case{28, 32, 52}, Case{24, 28, 48}}) {
        SCOPED_TRACE(c.stride);
        RawTable table(2, c.stride, 2);
        table.PutWord(c.state_offset, 11);
        // A PID with the top bit set checks that the value stays unsigned.
        table.PutWord(c.pid_offset, 0x80000001u);
        // Row layout as set here: state +0, local address +4, local port +8, remote address +12,
        // remote port +16, PID +20; ports are in network order, so 01 BB is 443 and C3 50 is
        // 50000.
        table.PutBytes(table.RowStart(1) + 4, {10, 0, 0, 1});
        table.PutBytes(table.RowStart(1) + 8, {0x01, 0xBB});
        table.PutBytes(table.RowStart(1) + 12, {192, 168, 1, 20});
        table.PutBytes(table.RowStart(1) + 16, {0xC3, 0x50});
        if (c.stride == 28) {
            table.PutWord(table.RowStart(1) + 24, 0xFFFFFFFFu);  // the field nobody reads
        }

        const auto rows = DecodeTcpTable(table.Bytes(), c.stride);
        ASSERT_EQ(rows.size(), 2u);
        // Row 0 was left all zero, so it must equal a default row.
        EXPECT_EQ(rows[0], TcpTableRow{});
        EXPECT_EQ(rows[1].state, 11u);
        EXPECT_EQ(rows[1].owning_pid, 0x80000001u);
        EXPECT_EQ(DottedQuad(rows[1].local_addr), "10.0.0.1");
        EXPECT_EQ(PortText(rows[1].local_port), "443");
        EXPECT_EQ(DottedQuad(rows[1].remote_addr), "192.168.1.20");
        EXPECT_EQ(PortText(rows[1].remote_port), "50000");
    }
}

TEST(DecodeTcpTable, UpperHalfOfAPortFieldIsIgnored) {
    RawTable table(1, 24, 1);
    // Only the first two bytes of a port field count: 00 50 is port 80 whether the upper bytes are
    // AB CD or zero.
    table.PutBytes(4 + 8, {0x00, 0x50, 0xAB, 0xCD});
    table.PutBytes(4 + 16, {0x00, 0x50, 0x00, 0x00});
    const auto rows = DecodeTcpTable(table.Bytes(), kTcpRowStride);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(PortText(rows[0].local_port), "80");
    EXPECT_EQ(rows[0].local_port, rows[0].remote_port);
}

TEST(DecodeTcpTable, CountBeyondTheBytesGivenIsCutToWholeRows) {
    // 1000 rows declared but 3 present: 4 + 3 × 28 = 88 bytes gives 3 rows, 87 bytes hold (87 − 4)
    // / 28 = 2 whole rows, and 3 bytes cannot even hold the count.
    RawTable table(1000, 28, 3);
    EXPECT_EQ(DecodeTcpTable(table.Bytes(), 28).size(), 3u);
    const auto bytes = table.Bytes();
    EXPECT_EQ(DecodeTcpTable(bytes.first(bytes.size() - 1), 28).size(), 2u);
    EXPECT_TRUE(DecodeTcpTable(bytes.first(3), 28).empty());
}

TEST(DecodeUdpTable, ReadsAddressPortAndPidOfEachRowInOrder) {
    RawTable table(2, 12, 2);
    // UDP rows are address, port field and PID, 4 bytes each; 00 35 is port 53 and the upper half
    // 12 34 is ignored.
    table.PutBytes(4, {127, 0, 0, 1, 0x00, 0x35, 0x12, 0x34});
    table.PutWord(4 + 8, 4);
    table.PutBytes(16, {0, 0, 0, 0, 0xFF, 0xFF});
    // An all-ones PID must print as 4294967295, not as a negative number.
    table.PutWord(16 + 8, 0xFFFFFFFFu);
    const auto rows = DecodeUdpTable(table.Bytes());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(DottedQuad(rows[0].local_addr), "127.0.0.1");
    EXPECT_EQ(PortText(rows[0].local_port), "53");
    EXPECT_EQ(rows[0].owning_pid, 4u);
    EXPECT_EQ(DottedQuad(rows[1].local_addr), "0.0.0.0");
    EXPECT_EQ(PortText(rows[1].local_port), "65535");
    EXPECT_EQ(UnsignedText(rows[1].owning_pid), "4294967295");
}

TEST(TextForms, MatchTheClassicConversions) {
    // Octets round-trip in order through DottedQuad, and HostPortOfField drops the upper half, so
    // 8080 survives high bits being set.
    EXPECT_EQ(DottedQuad(AddrFieldFromOctets(0, 0, 0, 0)), "0.0.0.0");
    EXPECT_EQ(DottedQuad(AddrFieldFromOctets(127, 0, 0, 1)), "127.0.0.1");
    EXPECT_EQ(DottedQuad(AddrFieldFromOctets(255, 10, 100, 9)), "255.10.100.9");
    EXPECT_EQ(PortText(PortFieldFromHost(0)), "0");
    EXPECT_EQ(PortText(PortFieldFromHost(80)), "80");
    EXPECT_EQ(PortText(PortFieldFromHost(65535)), "65535");
    EXPECT_EQ(HostPortOfField(PortFieldFromHost(8080) | 0xFFFF0000u), 8080);
    EXPECT_EQ(UnsignedText(0), "0");
    // 0x80000000 must read as 2147483648, showing no signed conversion.
    EXPECT_EQ(UnsignedText(0x80000000u), "2147483648");
}

}  // namespace
