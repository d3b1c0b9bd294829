// The table source of PLinkscope: the IP Helper's internal calls, imported at load time.
#include "ip_helper_table.h"
#include "table_source.h"

extern "C" {
// These are declared here and bound at load time, so the program cannot start on a system whose IP
// Helper does not export them.
DECLSPEC_IMPORT DWORD WINAPI InternalGetTcpTable2(void** table, HANDLE heap, DWORD flags);
DECLSPEC_IMPORT DWORD WINAPI InternalGetUdpTableWithOwnerPid(void** table, HANDLE heap,
                                                             DWORD flags);
}

namespace {

// Passed unchanged as the flags argument of both calls.
constexpr DWORD kTableFlags = 2;

class InternalTableSource final : public ConnectionTableSource {
  public:
    // TCP rows here are decoded with the stride that includes the extra field, unlike the
    // stack-table source.
    TableRead<TcpTableRow> ReadTcpTable() override {
        return ReadIpHelperTcpTable("InternalGetTcpTable2", ::GetProcessHeap(),
                                    kTcpRowStrideWithExtraField, [](void** table, HANDLE heap) {
                                        return InternalGetTcpTable2(table, heap, kTableFlags);
                                    });
    }
    // No stride is passed for UDP; ReadIpHelperUdpTable uses its fixed one.
    TableRead<UdpTableRow> ReadUdpTable() override {
        return ReadIpHelperUdpTable(
            "InternalGetUdpTableWithOwnerPid", ::GetProcessHeap(), [](void** table, HANDLE heap) {
                return InternalGetUdpTableWithOwnerPid(table, heap, kTableFlags);
            });
    }
};

}  // namespace

// The source holds no state, so each read stands on its own.
std::unique_ptr<ConnectionTableSource> OpenConnectionTableSource() {
    return std::make_unique<InternalTableSource>();
}
