/*
 * Reads the IPv4 TCP and UDP tables by sending a NETLINK_SOCK_DIAG dump request and decoding the
 * kernel's answer datagram by datagram. Each table read opens its own netlink socket, sends one
 * request for its protocol, then loops on recvmsg, handing each datagram to the matching decoder
 * until it reports done or a fault. The owning-PID map is built on the first read, before any
 * socket is opened, and reused by the second. A dump that ends cleanly keeps status Complete;
 * faults keep any rows already appended.
 */
#include "sock_diag_table_source.h"

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "proc_dir.h"
#include "sock_diag_decoder.h"

namespace {

// Every real TCP state (1..12); the pseudo-state for bound but inactive sockets is left out,
// as the other table source and the Windows tables have no such rows.
constexpr uint32_t kAllStates = (1u << 13) - 1;

std::string Describe(const char* step) {
    return std::string("sock_diag ") + step + ": " + std::strerror(errno);
}

// One dump request over a fresh netlink socket, closed when the read ends.
template <typename Row, typename Decode>
TableRead<Row> Dump(uint8_t protocol, const SocketOwners& owners, Decode decode) {
    TableRead<Row> read;
    const UniqueFd socket_fd(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (!socket_fd.Valid()) {
        read.status = TableReadStatus::Unreadable;
        read.error = Describe("socket");
        return read;
    }

    constexpr uint32_t kSequence = 1;
    struct {
        nlmsghdr header;
        inet_diag_req_v2 body;
    } request{};
    // The length covers header and body together; the zero-initialised request leaves every other
    // field, including the socket id, zero.
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = kSequence;
    request.body.sdiag_family = AF_INET;
    request.body.sdiag_protocol = protocol;
    request.body.idiag_states = kAllStates;

    // A zeroed netlink address with nl_pid 0 addresses the kernel.
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(socket_fd.Get(), &request, sizeof request, 0,
                 reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel) < 0) {
        read.status = TableReadStatus::Unreadable;
        read.error = Describe("request");
        return read;
    }

    // The buffer is per thread and reused across calls; each datagram is fully decoded into rows
    // before the next recvmsg overwrites it.
    alignas(nlmsghdr) static thread_local std::byte buffer[64 * 1024];
    for (;;) {
        sockaddr_nl sender{};
        iovec io{buffer, sizeof buffer};
        msghdr message{};
        message.msg_name = &sender;
        message.msg_namelen = sizeof sender;
        message.msg_iov = &io;
        message.msg_iovlen = 1;
        const ssize_t got = ::recvmsg(socket_fd.Get(), &message, 0);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // An error or a zero-length receive before the done message leaves the read Partial, even
        // when no rows were taken yet.
        if (got <= 0) {
            read.status = TableReadStatus::Partial;
            read.error = got < 0 ? Describe("receive") : "sock_diag: answer ended early";
            return read;
        }
        if (sender.nl_pid != 0) {
            continue;  // only the kernel answers a dump; anything else is not ours to read
        }
        // A datagram longer than the 64 KiB buffer is cut by the kernel and its tail lost, so
        // decoding it would miss rows.
        if (message.msg_flags & MSG_TRUNC) {
            read.status = TableReadStatus::Partial;
            read.error = "sock_diag: answer larger than the receive buffer";
            return read;
        }
        const DumpStep step = decode(
            std::span<const std::byte>(buffer, static_cast<std::size_t>(got)), owners, read.rows);
        switch (step.progress) {
            case DumpProgress::More:
                break;
            case DumpProgress::Done:
                return read;
            case DumpProgress::Error:
            case DumpProgress::Truncated:
                // A fault before any row is Unreadable, and a fault after some rows is Partial.
                read.status =
                    read.rows.empty() ? TableReadStatus::Unreadable : TableReadStatus::Partial;
                read.error = step.error;
                return read;
        }
    }
}

class SockDiagTableSource final : public ConnectionTableSource {
  public:
    TableRead<TcpTableRow> ReadTcpTable() override {
        return Dump<TcpTableRow>(IPPROTO_TCP, Owners(), DecodeSockDiagTcp);
    }
    TableRead<UdpTableRow> ReadUdpTable() override {
        return Dump<UdpTableRow>(IPPROTO_UDP, Owners(), DecodeSockDiagUdp);
    }

  private:
    // Built at the first read and shared by the second: one walk of /proc per snapshot.
    const SocketOwners& Owners() {
        if (!owners_) {
            owners_ = SocketOwners::Scan();
        }
        return *owners_;
    }

    std::optional<SocketOwners> owners_;
};

}  // namespace

std::unique_ptr<ConnectionTableSource> OpenSockDiagTableSource() {
    return std::make_unique<SockDiagTableSource>();
}
