#pragma once

#include <memory>

#include "table_source.h"

// Dumps the kernel's IPv4 TCP (all states) and UDP sockets over NETLINK_SOCK_DIAG.
std::unique_ptr<ConnectionTableSource> OpenSockDiagTableSource();
