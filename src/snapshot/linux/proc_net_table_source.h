#pragma once

#include <memory>
#include <string>

#include "table_source.h"

// Reads /proc/net/tcp and /proc/net/udp, the text tables every Linux kernel has.
std::unique_ptr<ConnectionTableSource> OpenProcNetTableSource(
    const std::string& proc_root = "/proc");
