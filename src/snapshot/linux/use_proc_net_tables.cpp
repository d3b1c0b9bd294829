/*
 * Links the /proc/net text tables as the connection table source.
 */
#include "proc_net_table_source.h"

std::unique_ptr<ConnectionTableSource> OpenConnectionTableSource() {
    return OpenProcNetTableSource();
}
