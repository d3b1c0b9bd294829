/*
 * Turns one netlink datagram of a sock_diag dump answer into TCP or UDP rows, attaching each
 * socket's owning PID from a SocketOwners map. WalkDatagram steps message by message, stops at the
 * first done, error or malformed message, and hands each IPv4 socket message to a per-protocol
 * callback that appends a row. Callers feed the datagrams of one answer in order and stop once the
 * result is anything but More.
 */
#include "sock_diag_decoder.h"

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <sys/socket.h>

#include <cstring>
#include <limits>

#include "tcp_states.h"

namespace {

// Walks the netlink messages of one datagram. Messages are copied out before use because a
// datagram's bytes carry no alignment promise.
template <typename OnSocket>
DumpStep WalkDatagram(std::span<const std::byte> datagram, OnSocket on_socket) {
    while (!datagram.empty()) {
        nlmsghdr header;
        if (datagram.size() < sizeof header) {
            return {DumpProgress::Truncated, "netlink message header cut short"};
        }
        std::memcpy(&header, datagram.data(), sizeof header);
        // A length below the header or past the bytes left would read outside the datagram, so the
        // walk stops as Truncated; rows appended before this are kept.
        if (header.nlmsg_len < sizeof header || header.nlmsg_len > datagram.size()) {
            return {DumpProgress::Truncated, "netlink message length out of range"};
        }
        const std::span<const std::byte> payload =
            datagram.subspan(sizeof header, header.nlmsg_len - sizeof header);
        if (header.nlmsg_type == NLMSG_DONE) {
            return {DumpProgress::Done, {}};
        }
        if (header.nlmsg_type == NLMSG_ERROR) {
            int code = 0;
            if (payload.size() >= sizeof code) {
                std::memcpy(&code, payload.data(), sizeof code);
            }
            // The kernel sends a negated errno; the one code whose negation overflows is none.
            const int error_number = code == std::numeric_limits<int>::min() ? code : -code;
            return {DumpProgress::Error, std::string("sock_diag: ") + std::strerror(error_number)};
        }
        if (header.nlmsg_type == SOCK_DIAG_BY_FAMILY) {
            inet_diag_msg message;
            if (payload.size() < sizeof message) {
                return {DumpProgress::Truncated, "sock_diag message cut short"};
            }
            std::memcpy(&message, payload.data(), sizeof message);
            // Messages of other families, and messages of other types, fall through to the advance
            // step without a row.
            if (message.idiag_family == AF_INET) {
                on_socket(message);
            }
        }
        // Messages start at aligned offsets; clamping to the bytes left lets an unpadded final
        // message empty the span, e.g. nlmsg_len 70 aligns to 72 but only 70 remain.
        datagram =
            datagram.subspan(std::min<std::size_t>(NLMSG_ALIGN(header.nlmsg_len), datagram.size()));
    }
    return {DumpProgress::More, {}};
}

// The kernel's __be16 and __be32 fields are already in network order, as the rows keep them.
uint32_t PortField(__be16 port) {
    return static_cast<uint16_t>(port);
}

}  // namespace

DumpStep DecodeSockDiagTcp(std::span<const std::byte> datagram, const SocketOwners& owners,
                           std::vector<TcpTableRow>& rows) {
    return WalkDatagram(datagram, [&](const inet_diag_msg& message) {
        const auto state = TableStateOfKernelState(message.idiag_state);
        // Kernel states outside 1..12 have no table number, so the socket is dropped.
        if (!state) {
            return;
        }
        rows.push_back(TcpTableRow{
            .state = *state,
            .local_addr = message.id.idiag_src[0],
            .local_port = PortField(message.id.idiag_sport),
            .remote_addr = message.id.idiag_dst[0],
            .remote_port = PortField(message.id.idiag_dport),
            .owning_pid = owners.OwnerOf(message.idiag_inode),
        });
    });
}

DumpStep DecodeSockDiagUdp(std::span<const std::byte> datagram, const SocketOwners& owners,
                           std::vector<UdpTableRow>& rows) {
    return WalkDatagram(datagram, [&](const inet_diag_msg& message) {
        rows.push_back(UdpTableRow{
            .local_addr = message.id.idiag_src[0],
            .local_port = PortField(message.id.idiag_sport),
            .owning_pid = owners.OwnerOf(message.idiag_inode),
        });
    });
}
