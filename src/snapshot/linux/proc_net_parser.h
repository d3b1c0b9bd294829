#pragma once

#include <string_view>
#include <vector>

#include "socket_owners.h"
#include "table_rows.h"

// Parse the text of /proc/net/tcp and /proc/net/udp. Every line that is not a well-formed socket
// line (the header, a cut-off or garbled line) is skipped.
std::vector<TcpTableRow> ParseProcNetTcp(std::string_view text, const SocketOwners& owners);
std::vector<UdpTableRow> ParseProcNetUdp(std::string_view text, const SocketOwners& owners);
