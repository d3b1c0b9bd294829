// Feeds arbitrary text to the /proc/net/tcp and /proc/net/udp parsers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "proc_net_parser.h"

namespace {

// A few inodes with owners, so the owner lookup is reached with hits as well as misses.
const SocketOwners kOwners({{1, 100}, {1206, 200}, {88213, 300}});

bool IsKnownPid(uint32_t pid) {
    return pid == 0 || pid == 100 || pid == 200 || pid == 300;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto tcp = ParseProcNetTcp(text, kOwners);
    const auto udp = ParseProcNetUdp(text, kOwners);

    // Both parsers take the same well-formed lines; TCP only drops unknown states.
    if (tcp.size() > udp.size()) {
        std::abort();
    }
    for (const TcpTableRow& row : tcp) {
        if (row.state < 1 || row.state > 12 || row.local_port > 0xFFFF ||
            row.remote_port > 0xFFFF || !IsKnownPid(row.owning_pid)) {
            std::abort();
        }
    }
    for (const UdpTableRow& row : udp) {
        if (row.local_port > 0xFFFF || !IsKnownPid(row.owning_pid)) {
            std::abort();
        }
    }
    return 0;
}
