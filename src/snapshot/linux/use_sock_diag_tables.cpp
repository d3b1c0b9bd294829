/*
 * Links the sock_diag netlink dump as the connection table source.
 */
#include "sock_diag_table_source.h"

std::unique_ptr<ConnectionTableSource> OpenConnectionTableSource() {
    return OpenSockDiagTableSource();
}
