/*
 * Tests the sock_diag decoders, which walk one netlink datagram of an inet_diag dump answer and
 * append IPv4 TCP or UDP rows, resolving each socket's inode to an owner PID through SocketOwners.
 * The Datagram helper packs messages as header then payload padded to netlink alignment, so tests
 * can mix socket, done, error, no-op and deliberately cut messages. Each call returns a DumpStep
 * whose progress says whether the dump is Done, needs More datagrams, hit an Error or met a
 * Truncated message. In each of these tests the rows decoded before the stop stay in the output
 * vector.
 */
#include "sock_diag_decoder.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <sys/socket.h>

#include <cstring>
#include <limits>

#include "connection_records.h"

namespace {

// Builds datagrams laid out as the kernel sends a sock_diag dump answer.
class Datagram {
  public:
    // Only the first 32-bit word of each address array is filled, the part an IPv4 socket uses;
    // ports are stored in network byte order.
    Datagram& Socket(uint8_t family, uint8_t kernel_state, const char* src, uint16_t sport,
                     const char* dst, uint16_t dport, uint32_t inode) {
        inet_diag_msg message{};
        message.idiag_family = family;
        message.idiag_state = kernel_state;
        inet_pton(AF_INET, src, &message.id.idiag_src[0]);
        inet_pton(AF_INET, dst, &message.id.idiag_dst[0]);
        message.id.idiag_sport = htons(sport);
        message.id.idiag_dport = htons(dport);
        // The inode is the key SocketOwners looks up; 0 here yields owner 0.
        message.idiag_inode = inode;
        return Message(SOCK_DIAG_BY_FAMILY, &message, sizeof message);
    }
    Datagram& Done() {
        const int status = 0;
        return Message(NLMSG_DONE, &status, sizeof status);
    }
    Datagram& Error(int code) {
        nlmsgerr error{};
        // Stored negated, as netlink error messages carry a negative errno.
        error.error = -code;
        return Message(NLMSG_ERROR, &error, sizeof error);
    }
    Datagram& Message(uint16_t type, const void* payload, std::size_t size) {
        nlmsghdr header{};
        // nlmsg_len counts header plus unpadded payload while the buffer grows by NLMSG_SPACE,
        // which pads to alignment; resize zero-fills that padding. A 72-byte inet_diag_msg makes
        // an 88-byte message.
        header.nlmsg_len = static_cast<uint32_t>(NLMSG_LENGTH(size));
        header.nlmsg_type = type;
        // NLM_F_MULTI marks each message as one part of a multi-part dump answer.
        header.nlmsg_flags = NLM_F_MULTI;
        const std::size_t start = bytes_.size();
        bytes_.resize(start + NLMSG_SPACE(size));
        std::memcpy(bytes_.data() + start, &header, sizeof header);
        std::memcpy(bytes_.data() + start + NLMSG_HDRLEN, payload, size);
        return *this;
    }
    std::vector<std::byte>& Bytes() { return bytes_; }

  private:
    std::vector<std::byte> bytes_;
};

const SocketOwners kOwners({{501, 1234}, {502, 99}});

TEST(DecodeSockDiag, ReadsIpv4SocketsAndSkipsOthersUntilDone) {
    Datagram datagram;
    // Five sockets: the IPv6 one and the one in kernel state 13 must be skipped, leaving three
    // rows in their original order.
    datagram.Socket(AF_INET, 10, "127.0.0.1", 631, "0.0.0.0", 0, 501)
        .Socket(AF_INET6, 1, "0.0.0.0", 1, "0.0.0.0", 2, 502)
        .Socket(AF_INET, 1, "10.0.0.5", 50000, "93.184.216.34", 443, 502)
        .Socket(AF_INET, 6, "10.0.0.5", 50001, "93.184.216.34", 443, 0)
        .Socket(AF_INET, 13, "10.0.0.5", 7, "0.0.0.0", 0, 0)  // no such table state
        .Done();

    std::vector<TcpTableRow> rows;
    const DumpStep step = DecodeSockDiagTcp(datagram.Bytes(), kOwners, rows);
    EXPECT_EQ(step.progress, DumpProgress::Done);
    ASSERT_EQ(rows.size(), 3u);
    // Kernel states 10, 1 and 6 become table states 2, 5 and 11, the same mapping the /proc parser
    // test expects.
    EXPECT_EQ(rows[0].state, 2u);
    EXPECT_EQ(DottedQuad(rows[0].local_addr), "127.0.0.1");
    EXPECT_EQ(PortText(rows[0].local_port), "631");
    EXPECT_EQ(rows[0].owning_pid, 1234u);
    EXPECT_EQ(rows[1].state, 5u);
    EXPECT_EQ(DottedQuad(rows[1].remote_addr), "93.184.216.34");
    EXPECT_EQ(PortText(rows[1].remote_port), "443");
    EXPECT_EQ(rows[1].owning_pid, 99u);
    EXPECT_EQ(rows[2].state, 11u);
    // Inode 0 is not in kOwners, so the row has no owner.
    EXPECT_EQ(rows[2].owning_pid, 0u);
}

TEST(DecodeSockDiag, DatagramWithoutDoneAsksForMore) {
    Datagram datagram;
    datagram.Socket(AF_INET, 7, "0.0.0.0", 68, "0.0.0.0", 0, 501);
    std::vector<UdpTableRow> rows;
    // Without NLMSG_DONE the decoder must ask for the next datagram while keeping the rows it
    // already read.
    EXPECT_EQ(DecodeSockDiagUdp(datagram.Bytes(), kOwners, rows).progress, DumpProgress::More);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(PortText(rows[0].local_port), "68");
    EXPECT_EQ(rows[0].owning_pid, 1234u);
}

TEST(DecodeSockDiag, ErrorAnswerKeepsTheRowsBeforeIt) {
    Datagram datagram;
    datagram.Socket(AF_INET, 1, "127.0.0.1", 1, "127.0.0.1", 2, 0).Error(EPERM);
    std::vector<TcpTableRow> rows;
    const DumpStep step = DecodeSockDiagTcp(datagram.Bytes(), kOwners, rows);
    EXPECT_EQ(step.progress, DumpProgress::Error);
    // The error text must include the system message for the negated code.
    EXPECT_NE(step.error.find(std::strerror(EPERM)), std::string::npos);
    EXPECT_EQ(rows.size(), 1u);
}

TEST(DecodeSockDiag, TruncatedMessagesStopTheWalk) {
    Datagram two;
    two.Socket(AF_INET, 1, "127.0.0.1", 1, "127.0.0.1", 2, 0)
        .Socket(AF_INET, 1, "127.0.0.1", 3, "127.0.0.1", 4, 0);
    // Both messages have the same size, so half the buffer is where the second one begins.
    const std::size_t one_message = two.Bytes().size() / 2;

    struct Case {
        const char* what;
        std::size_t keep_bytes;
        std::size_t rows;
    };
    // Cuts fall 8 bytes into the 16-byte second header, one byte before the end of the second
    // body, and inside the first header; only whole messages before the cut become rows.
    for (const Case c :
         {Case{"second header cut", one_message + 8, 1},
          Case{"second body cut", two.Bytes().size() - 1, 1}, Case{"first header cut", 3, 0}}) {
        SCOPED_TRACE(c.what);
        std::vector<TcpTableRow> rows;
        const auto bytes = std::span<const std::byte>(two.Bytes()).first(c.keep_bytes);
        EXPECT_EQ(DecodeSockDiagTcp(bytes, kOwners, rows).progress, DumpProgress::Truncated);
        EXPECT_EQ(rows.size(), c.rows);
    }

    // A header that claims less than itself or a body shorter than a socket message.
    for (const uint32_t bad_length : {0u, 8u, static_cast<uint32_t>(NLMSG_LENGTH(4))}) {
        Datagram datagram;
        datagram.Socket(AF_INET, 1, "127.0.0.1", 1, "127.0.0.1", 2, 0);
        // Overwrites nlmsg_len, the header's first field, in host byte order: 0 and 8 are shorter
        // than the header itself, and NLMSG_LENGTH(4) leaves a 4-byte body too small for an
        // inet_diag_msg.
        std::memcpy(datagram.Bytes().data(), &bad_length, sizeof bad_length);
        std::vector<TcpTableRow> rows;
        EXPECT_EQ(DecodeSockDiagTcp(datagram.Bytes(), kOwners, rows).progress,
                  DumpProgress::Truncated)
            << bad_length;
        EXPECT_TRUE(rows.empty());
    }
}

TEST(DecodeSockDiag, UnknownMessageTypesArePassedOver) {
    Datagram datagram;
    const uint32_t filler = 7;
    // The NOOP message must be stepped over by its length, not read as a socket or as the end of
    // the dump.
    datagram.Message(NLMSG_NOOP, &filler, sizeof filler)
        .Socket(AF_INET, 10, "127.0.0.1", 80, "0.0.0.0", 0, 0)
        .Done();
    std::vector<TcpTableRow> rows;
    EXPECT_EQ(DecodeSockDiagTcp(datagram.Bytes(), kOwners, rows).progress, DumpProgress::Done);
    EXPECT_EQ(rows.size(), 1u);
}

TEST(DecodeSockDiag, ErrorCodeOfTheLowestIntIsReportedWithoutOverflow) {
    // Negating this code overflows; a datagram may still carry it.
    nlmsgerr error{};
    error.error = std::numeric_limits<int>::min();
    Datagram datagram;
    datagram.Socket(AF_INET, 1, "127.0.0.1", 1, "127.0.0.1", 2, 0)
        .Message(NLMSG_ERROR, &error, sizeof error);
    std::vector<UdpTableRow> rows;
    const DumpStep step = DecodeSockDiagUdp(datagram.Bytes(), kOwners, rows);
    EXPECT_EQ(step.progress, DumpProgress::Error);
    // The text must keep its prefix and still carry some description of the code after it.
    EXPECT_TRUE(step.error.starts_with("sock_diag: ")) << step.error;
    EXPECT_GT(step.error.size(), std::string_view("sock_diag: ").size());
    // The socket row before the error is kept here as well.
    EXPECT_EQ(rows.size(), 1u);
}

}  // namespace
