/*
 * Checks that ParseProcNetTcp and ParseProcNetUdp turn text in the /proc/net/tcp and /proc/net/udp
 * layout into rows. Each row's owner comes from a SocketOwners map from socket inode to PID. Input
 * is either a captured fixture from LINKSCOPE_TEST_DATA_DIR or a line built inline. Rows are
 * compared through address:port text so failures print readable endpoints. An unreadable line is
 * expected to be dropped on its own while the lines around it still parse.
 */
#include "proc_net_parser.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "connection_records.h"

namespace {

// Reads the whole fixture in binary mode so line endings reach the parser exactly as captured.
std::string Fixture(const char* name) {
    std::ifstream file(std::string(LINKSCOPE_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

struct RowText {
    uint32_t state;
    std::string local;
    std::string remote;
    uint32_t pid;
    bool operator==(const RowText&) const = default;
};

// Renders both endpoints in the same address:port shape as the expected table below.
RowText TextOf(const TcpTableRow& row) {
    return {row.state, DottedQuad(row.local_addr) + ":" + PortText(row.local_port),
            DottedQuad(row.remote_addr) + ":" + PortText(row.remote_port), row.owning_pid};
}

// Pairs are inode then PID: the inline lines below carry inode 99, which must resolve to PID 5,
// and an inode absent here resolves to owner 0.
const SocketOwners kOwners({{1206, 1}, {88213, 4242}, {88214, 77}, {99, 5}, {555, 9}});

TEST(ParseProcNetTcp, ReadsEverySocketLineOfACapturedTable) {
    const auto rows = ParseProcNetTcp(Fixture("proc_net_tcp.txt"), kOwners);
    const std::vector<RowText> expected = {
        {2, "0.0.0.0:2024", "0.0.0.0:0", 1},
        {5, "127.0.0.1:41970", "127.0.0.1:2024", 4242},
        {8, "127.0.0.1:2024", "127.0.0.1:41970", 77},
        {11, "127.0.0.1:49153", "127.0.0.1:2024", 0},  // time-wait: inode 0, no owner
        {3, "192.168.1.20:65535", "8.8.8.8:80", 5},
    };
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(TextOf(rows[i]), expected[i]) << "row " << i;
    }
}

TEST(ParseProcNetTcp, MapsEveryKernelStateAndSkipsUnknownOnes) {
    // Indexed by kernel state 0..13; a 0 entry means the line must yield no row. For example
    // kernel 1 (established) maps to 5, 10 (listen) to 2 and 6 (time-wait) to 11.
    const uint32_t expected[] = {0, 5, 3, 4, 6, 7, 11, 1, 8, 10, 2, 9, 4, 0};
    for (unsigned kernel_state = 0; kernel_state <= 13; ++kernel_state) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "0: 0100007F:0050 00000000:0000 %02X 00000000:00000000 00:00000000 "
                      "00000000 0 0 7 1\n",
                      kernel_state);
        const auto rows = ParseProcNetTcp(line, SocketOwners());
        if (expected[kernel_state] == 0) {
            EXPECT_TRUE(rows.empty()) << kernel_state;
        } else {
            ASSERT_EQ(rows.size(), 1u) << kernel_state;
            EXPECT_EQ(rows[0].state, expected[kernel_state]) << kernel_state;
        }
    }
}

TEST(ParseProcNetTcp, SkipsMalformedLinesAndKeepsTheRest) {
    const std::string good =
        "   1: 0100007F:0050 00000000:0000 0A 00000000:00000000 00:00000000 00000000 0 0 99 1\n";
    // Each line breaks one rule: too few fields, no colon after the slot number, a non-hex digit,
    // a three-digit port, a wrong separator, a signed state, junk after the inode, or an inode too
    // large to store.
    const char* bad_lines[] = {
        "",
        "garbage",
        "   1: 0100007F:0050 00000000:0000 0A",  // cut short
        "   1: 0100007F:0050 00000000:0000 0A 00000000:00000000 00:00000000 00000000 0 0",
        "   1 0100007F:0050 00000000:0000 0A 00000000:00000000 00:00000000 00000000 0 0 9",
        "   1: 0100007G:0050 00000000:0000 0A 00000000:00000000 00:00000000 00000000 0 0 9",
        "   1: 0100007F:050 00000000:0000 0A 00000000:00000000 00:00000000 00000000 0 0 9",
        "   1: 0100007F-0050 00000000:0000 0A 00000000:00000000 00:00000000 00000000 0 0 9",
        "   1: 0100007F:0050 00000000:0000 -A 00000000:00000000 00:00000000 00000000 0 0 9",
        "   1: 0100007F:0050 00000000:0000 0A 00000000:00000000 00:00000000 00000000 0 0 9x",
        "   1: 0100007F:0050 00000000:0000 0A 00000000:00000000 00:00000000 00000000 0 0 "
        "99999999999999999999999",
    };
    for (const char* bad : bad_lines) {
        SCOPED_TRACE(bad);
        // Wrapping each bad line in the same good line shows a rejected line neither stops parsing
        // nor disturbs the row after it.
        const std::string text = good + bad + "\n" + good;
        const auto rows = ParseProcNetTcp(text, kOwners);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].owning_pid, 5u);
        EXPECT_EQ(rows[1], rows[0]);
    }
}

TEST(ParseProcNetTcp, LastLineWithoutLineBreakStillCounts) {
    const std::string text =
        "   1: 0100007F:0050 00000000:0000 0A 00000000:00000000 00:00000000 00000000 0 0 99 1";
    EXPECT_EQ(ParseProcNetTcp(text, kOwners).size(), 1u);
    // Empty input yields an empty vector rather than one blank row.
    EXPECT_TRUE(ParseProcNetTcp("", kOwners).empty());
}

TEST(ParseProcNetUdp, ReadsLocalEndpointAndOwner) {
    const auto rows = ParseProcNetUdp(Fixture("proc_net_udp.txt"), kOwners);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(DottedQuad(rows[0].local_addr), "127.0.0.53");
    EXPECT_EQ(PortText(rows[0].local_port), "53");
    EXPECT_EQ(rows[0].owning_pid, 0u);  // inode 20393 is held by nobody we can see
    EXPECT_EQ(DottedQuad(rows[1].local_addr), "0.0.0.0");
    EXPECT_EQ(PortText(rows[1].local_port), "68");
    EXPECT_EQ(rows[1].owning_pid, 9u);
}

}  // namespace
