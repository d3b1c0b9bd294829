#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "socket_owners.h"
#include "table_rows.h"

// Where a sock_diag dump stands after one datagram of its answer.
enum class DumpProgress {
    More,       // rows taken, the dump goes on in the next datagram
    Done,       // the kernel ended the dump
    Error,      // the kernel answered with an error
    Truncated,  // a message runs past the end of the datagram or is too short
};

struct DumpStep {
    DumpProgress progress = DumpProgress::More;
    std::string error;  // for Error and Truncated
};

// Decode one datagram of the answer to an AF_INET inet_diag dump request, appending a row for
// each IPv4 socket in it. Rows before a fault are kept.
DumpStep DecodeSockDiagTcp(std::span<const std::byte> datagram, const SocketOwners& owners,
                           std::vector<TcpTableRow>& rows);
DumpStep DecodeSockDiagUdp(std::span<const std::byte> datagram, const SocketOwners& owners,
                           std::vector<UdpTableRow>& rows);
