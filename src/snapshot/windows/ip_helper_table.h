#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "table_rows.h"
#include "windows_api.h"

// One call of an IP Helper entry point that allocates a table from the heap it is given and
// stores the table's address; gives a Windows error code.
using IpHelperTableCall = std::function<DWORD(void** table, HANDLE heap)>;

// Makes the call, copies the rows out of the table and gives the table back to the heap before
// returning, on every path. A failed call, or one that stores no table, gives an unreadable
// read whose error names the call and the code.
TableRead<TcpTableRow> ReadIpHelperTcpTable(const char* call_name, HANDLE heap,
                                            std::size_t row_stride, const IpHelperTableCall& call);
TableRead<UdpTableRow> ReadIpHelperUdpTable(const char* call_name, HANDLE heap,
                                            const IpHelperTableCall& call);

// "error <code>" followed by the system's text for the code, when it has one.
std::string WindowsErrorText(DWORD code);
