// The table source of PLinkscopeXP: the IP Helper calls that Windows XP already has, imported at
// load time.
#include "ip_helper_table.h"
#include "table_source.h"

extern "C" {
DECLSPEC_IMPORT DWORD WINAPI AllocateAndGetTcpExTableFromStack(void** table, BOOL order,
                                                               HANDLE heap, DWORD flags,
                                                               DWORD family);
DECLSPEC_IMPORT DWORD WINAPI AllocateAndGetUdpExTableFromStack(void** table, BOOL order,
                                                               HANDLE heap, DWORD flags,
                                                               DWORD family);
}

namespace {

// True with all bits set; the calls only ask whether it is nonzero.
constexpr BOOL kSorted = -1;
constexpr DWORD kTableFlags = 2;
constexpr DWORD kIpv4Family = 2;  // AF_INET, without pulling in the Winsock headers

class StackTableSource final : public ConnectionTableSource {
  public:
    TableRead<TcpTableRow> ReadTcpTable() override {
        return ReadIpHelperTcpTable("AllocateAndGetTcpExTableFromStack", ::GetProcessHeap(),
                                    kTcpRowStride, [](void** table, HANDLE heap) {
                                        return AllocateAndGetTcpExTableFromStack(
                                            table, kSorted, heap, kTableFlags, kIpv4Family);
                                    });
    }
    TableRead<UdpTableRow> ReadUdpTable() override {
        return ReadIpHelperUdpTable("AllocateAndGetUdpExTableFromStack", ::GetProcessHeap(),
                                    [](void** table, HANDLE heap) {
                                        return AllocateAndGetUdpExTableFromStack(
                                            table, kSorted, heap, kTableFlags, kIpv4Family);
                                    });
    }
};

}  // namespace

std::unique_ptr<ConnectionTableSource> OpenConnectionTableSource() {
    return std::make_unique<StackTableSource>();
}
