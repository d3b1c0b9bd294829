/*
 * Turns the text of /proc/net/tcp and /proc/net/udp into table rows. Each line is split into its
 * first ten blank-separated fields, checked field by field and turned into a SocketLine. Each
 * parser maps that SocketLine to its own row type, with the owning process looked up by the
 * socket's inode. A line is dropped as a whole when any check fails, and the walk goes on with the
 * next line.
 */
#include "proc_net_parser.h"

#include <array>
#include <charconv>
#include <optional>

#include "tcp_states.h"

namespace {

struct SocketLine {
    uint32_t local_addr = 0;
    uint32_t local_port = 0;
    uint32_t remote_addr = 0;
    uint32_t remote_port = 0;
    unsigned kernel_state = 0;
    uint64_t inode = 0;
};

template <typename Number>
bool ParseWhole(std::string_view text, Number& value, int base) {
    if (text.empty()) {
        return false;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // Requiring end to reach the last character rejects trailing junk such as "12x", where
    // from_chars would stop early and still report success.
    return error == std::errc() && end == text.data() + text.size();
}

bool IsHexDigits(std::string_view text, std::size_t count) {
    if (text.size() != count) {
        return false;
    }
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

// "0100007F:0277": the address is the in-memory value of the network-order word printed as a
// native number, so it reads back unchanged; the port is printed in host order.
bool ParseEndpoint(std::string_view text, uint32_t& addr_field, uint32_t& port_field) {
    // The exact length, colon position and digit counts mean eight hex digits always fit the
    // 32-bit address and four the 16-bit port, so from_chars cannot overflow below.
    if (text.size() != 13 || text[8] != ':' || !IsHexDigits(text.substr(0, 8), 8) ||
        !IsHexDigits(text.substr(9), 4)) {
        return false;
    }
    uint16_t port = 0;
    if (!ParseWhole(text.substr(0, 8), addr_field, 16) || !ParseWhole(text.substr(9), port, 16)) {
        return false;
    }
    port_field = PortFieldFromHost(port);
    return true;
}

// Splits a line into its first fields; the columns after the inode are not needed.
constexpr std::size_t kFieldsNeeded = 10;

std::optional<std::array<std::string_view, kFieldsNeeded>> SplitFields(std::string_view line) {
    std::array<std::string_view, kFieldsNeeded> fields;
    std::size_t count = 0;
    std::size_t pos = 0;
    while (count < kFieldsNeeded) {
        pos = line.find_first_not_of(" \t", pos);
        if (pos == std::string_view::npos) {
            return std::nullopt;
        }
        // find_first_of gives npos for the last field on the line; min turns that into the line's
        // end.
        const std::size_t end = std::min(line.find_first_of(" \t", pos), line.size());
        fields[count++] = line.substr(pos, end - pos);
        pos = end;
    }
    return fields;
}

std::optional<SocketLine> ParseSocketLine(std::string_view line) {
    const auto fields = SplitFields(line);
    if (!fields) {
        return std::nullopt;
    }
    const auto& f = *fields;
    // f[0] "12:", f[1] local, f[2] remote, f[3] state, f[4..8] queues, timers, uid, f[9] inode
    unsigned slot = 0;
    // The slot number is parsed only to check the first field; the header line, whose first word
    // is "sl" with no colon, is rejected here.
    if (f[0].size() < 2 || f[0].back() != ':' ||
        !ParseWhole(f[0].substr(0, f[0].size() - 1), slot, 10)) {
        return std::nullopt;
    }
    SocketLine socket;
    // The state must be exactly two hex digits, while the inode is read as decimal.
    if (!ParseEndpoint(f[1], socket.local_addr, socket.local_port) ||
        !ParseEndpoint(f[2], socket.remote_addr, socket.remote_port) || !IsHexDigits(f[3], 2) ||
        !ParseWhole(f[3], socket.kernel_state, 16) || !ParseWhole(f[9], socket.inode, 10)) {
        return std::nullopt;
    }
    return socket;
}

template <typename OnSocket>
void ForEachSocketLine(std::string_view text, OnSocket on_socket) {
    while (!text.empty()) {
        // A last line with no '\n' runs to the end of the text, and min keeps remove_prefix in
        // range when no newline follows.
        const std::size_t end = std::min(text.find('\n'), text.size());
        if (const auto socket = ParseSocketLine(text.substr(0, end))) {
            on_socket(*socket);
        }
        text.remove_prefix(std::min(end + 1, text.size()));
    }
}

}  // namespace

std::vector<TcpTableRow> ParseProcNetTcp(std::string_view text, const SocketOwners& owners) {
    std::vector<TcpTableRow> rows;
    // Reserves about one row per 150 bytes of text; any further rows still grow the vector as
    // usual.
    rows.reserve(text.size() / 150);
    ForEachSocketLine(text, [&](const SocketLine& socket) {
        const auto state = TableStateOfKernelState(socket.kernel_state);
        // Kernel states with no table state produce no row.
        if (!state) {
            return;
        }
        rows.push_back(TcpTableRow{
            .state = *state,
            .local_addr = socket.local_addr,
            .local_port = socket.local_port,
            .remote_addr = socket.remote_addr,
            .remote_port = socket.remote_port,
            .owning_pid = owners.OwnerOf(socket.inode),
        });
    });
    return rows;
}

std::vector<UdpTableRow> ParseProcNetUdp(std::string_view text, const SocketOwners& owners) {
    std::vector<UdpTableRow> rows;
    rows.reserve(text.size() / 128);
    ForEachSocketLine(text, [&](const SocketLine& socket) {
        rows.push_back(UdpTableRow{
            .local_addr = socket.local_addr,
            .local_port = socket.local_port,
            .owning_pid = owners.OwnerOf(socket.inode),
        });
    });
    return rows;
}
