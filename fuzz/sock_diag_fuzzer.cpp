// Feeds arbitrary datagrams to the sock_diag dump decoders, as if the kernel had sent them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "sock_diag_decoder.h"

namespace {

// The owners include the largest 32-bit inode, so a lookup at the top of the range can hit.
// IsKnownPid accepts 0 as well as the three owners' pids.
const SocketOwners kOwners({{1, 100}, {501, 200}, {0xFFFFFFFF, 300}});

bool IsKnownPid(uint32_t pid) {
    return pid == 0 || pid == 100 || pid == 200 || pid == 300;
}

// A step must carry an error text exactly when it ends in Error or Truncated. Any other progress
// with a text, or either of those two without one, aborts.
void CheckStep(const DumpStep& step) {
    const bool needs_reason =
        step.progress == DumpProgress::Error || step.progress == DumpProgress::Truncated;
    if (needs_reason == step.error.empty()) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::span<const std::byte> datagram(reinterpret_cast<const std::byte*>(data), size);

    // Rows already gathered from earlier datagrams must survive whatever this one holds.
    std::vector<TcpTableRow> tcp(1);
    // The decoder appends to the vector it is given. The seeded default row must come back first
    // and unchanged.
    const DumpStep tcp_step = DecodeSockDiagTcp(datagram, kOwners, tcp);
    CheckStep(tcp_step);
    if (tcp.empty() || tcp.front() != TcpTableRow{}) {
        std::abort();
    }
    // The loop starts at 1 to skip the seeded row, which is not held to the 1..12 state range.
    for (std::size_t i = 1; i < tcp.size(); ++i) {
        if (tcp[i].state < 1 || tcp[i].state > 12 || !IsKnownPid(tcp[i].owning_pid)) {
            std::abort();
        }
    }

    std::vector<UdpTableRow> udp(1);
    const DumpStep udp_step = DecodeSockDiagUdp(datagram, kOwners, udp);
    CheckStep(udp_step);
    // The same datagram must end with the same progress for UDP, and UDP must not gather fewer
    // rows than TCP did.
    if (udp_step.progress != tcp_step.progress || udp.size() < tcp.size() ||
        udp.front() != UdpTableRow{}) {
        std::abort();
    }
    for (const UdpTableRow& row : udp) {
        if (!IsKnownPid(row.owning_pid)) {
            std::abort();
        }
    }
    return 0;
}
