// The PLinkscopeXP table source against sockets that the test opens itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "child_program.h"
#include "connection_records.h"
#include "identity_source.h"
#include "loopback_sockets.h"
#include "table_source.h"

namespace {

// These are the row state values the TCP table reports, following the MIB_TCP_STATE numbering: 2
// means listening and 5 means established.
constexpr uint32_t kListen = 2;
constexpr uint32_t kEstablished = 5;

bool RunningUnderWine() {
    // Wine's ntdll exports wine_get_version and the Windows one does not, so finding that export
    // identifies Wine.
    return ::GetProcAddress(::GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
}

// Wine 8 has AllocateAndGetUdpExTableFromStack only as a stub that ends the calling process.
bool UdpTableReadable() {
    return !RunningUnderWine();
}

// The deliverable's source, with the UDP table left unread where reading it would end the test.
class ReadableTables final : public ConnectionTableSource {
  public:
    TableRead<TcpTableRow> ReadTcpTable() override { return tables_->ReadTcpTable(); }
    TableRead<UdpTableRow> ReadUdpTable() override {
        // Under Wine a default TableRead is returned instead of reading.
        // RecordsCarryTheIdentityOfThisProcess still asserts a Complete UDP status there.
        return UdpTableReadable() ? tables_->ReadUdpTable() : TableRead<UdpTableRow>{};
    }

  private:
    // Each ReadableTables object opens its own source once and passes the TCP and UDP reads
    // through to it.
    std::unique_ptr<ConnectionTableSource> tables_ = OpenConnectionTableSource();
};

class LoopbackSockets : public ::testing::Test {
  protected:
    // The constructor body runs after every member is built, so all the sockets already exist
    // here. Only the three listed sockets are held, and those are the ones whose owning PID the
    // tests check.
    LoopbackSockets() {
        for (const LoopbackSocket* socket : {&listener, &client, &udp}) {
            socket->HoldInThisProcess();
        }
    }

    // Winsock is declared first, so WSAStartup runs before any socket is created and WSACleanup
    // runs after every socket has closed, since members are destroyed in reverse order.
    Winsock winsock;
    LoopbackSocket listener = LoopbackSocket::Listener();
    // The client needs the listener's port, and Accept is called only after the client has
    // connected, so accept finds a connection already waiting.
    LoopbackSocket client = LoopbackSocket::ConnectedTo(listener.LocalPort());
    LoopbackSocket server_end = listener.Accept();
    LoopbackSocket udp = LoopbackSocket::Bound(SOCK_DGRAM);
    const uint32_t pid = ::GetCurrentProcessId();
};

TEST_F(LoopbackSockets, TcpTableListsTheListenerAndTheConnectionOfThisProcess) {
    struct Expected {
        const char* what;
        uint32_t state;
        uint16_t local_port;
        // A listening row's remote end means nothing, and systems fill it differently.
        std::optional<uint16_t> remote_port;
    };
    const Expected expected_rows[] = {
        {"listener", kListen, listener.LocalPort(), std::nullopt},
        {"connection", kEstablished, client.LocalPort(), listener.LocalPort()},
    };

    // A fresh source is used here rather than ReadableTables, because the TCP table can be read on
    // every system.
    const TableRead<TcpTableRow> tcp = OpenConnectionTableSource()->ReadTcpTable();

    ASSERT_EQ(tcp.status, TableReadStatus::Complete) << tcp.error;
    for (const Expected& e : expected_rows) {
        SCOPED_TRACE(e.what);
        const auto matches = std::count_if(tcp.rows.begin(), tcp.rows.end(), [&](const auto& row) {
            return row.state == e.state && row.local_addr == kLoopbackAddr &&
                   HostPortOfField(row.local_port) == e.local_port && row.owning_pid == pid &&
                   (!e.remote_port || (row.remote_addr == kLoopbackAddr &&
                                       HostPortOfField(row.remote_port) == *e.remote_port));
        });
        // Exactly one row must match, so a duplicated row fails the test as surely as a missing
        // one.
        EXPECT_EQ(matches, 1);
    }
}

TEST_F(LoopbackSockets, UdpTableListsTheEndpointOfThisProcess) {
    if (!UdpTableReadable()) {
        // The test is skipped rather than making the call, because the stub would end the whole
        // test process.
        GTEST_SKIP() << "Wine cannot read the UDP table through this call";
    }
    const TableRead<UdpTableRow> udp_table = OpenConnectionTableSource()->ReadUdpTable();

    ASSERT_EQ(udp_table.status, TableReadStatus::Complete) << udp_table.error;
    // A UdpTableRow holds its port in field form, so the host port is converted with
    // PortFieldFromHost before the comparison.
    const UdpTableRow expected{kLoopbackAddr, PortFieldFromHost(udp.LocalPort()), pid};
    EXPECT_EQ(std::count(udp_table.rows.begin(), udp_table.rows.end(), expected), 1);
}

TEST_F(LoopbackSockets, RecordsCarryTheIdentityOfThisProcess) {
    ReadableTables tables;
    SystemProcessIdentity identity;
    std::vector<File_Rec> tcp_records;
    std::vector<File_Rec> udp_records;

    const SnapshotReport report = BuildConnectionTables(tables, identity, tcp_records, udp_records);

    ASSERT_EQ(report.tcp_status, TableReadStatus::Complete) << report.tcp_error;
    ASSERT_EQ(report.udp_status, TableReadStatus::Complete) << report.udp_error;
    // The path is checked on its own first, so that a mismatch in ExePath further down can be told
    // apart from a wrong GetProcessFilePath.
    const std::string exe_path = GetProcessFilePath(pid);
    EXPECT_EQ(::lstrcmpiA(exe_path.c_str(), ThisExecutablePath().c_str()), 0) << exe_path;
    // Records hold addresses and ports as text. The expected record is the client end of the
    // connection, whose remote port is the listener's port.
    File_Rec connection;
    connection.State = kEstablished;
    connection.LocalAddr = "127.0.0.1";
    connection.LocalPort = std::to_string(client.LocalPort());
    connection.RemoteAddr = "127.0.0.1";
    connection.RemotePort = std::to_string(listener.LocalPort());
    connection.PID = std::to_string(pid);
    connection.ExeName = BaseName(ThisExecutablePath());
    connection.ExePath = exe_path;
    EXPECT_EQ(std::count(tcp_records.begin(), tcp_records.end(), connection), 1);

    if (UdpTableReadable()) {
        File_Rec endpoint = connection;
        // A UDP record is expected to carry state 0 and an empty remote address and port.
        endpoint.State = 0;
        endpoint.LocalPort = std::to_string(udp.LocalPort());
        endpoint.RemoteAddr.clear();
        endpoint.RemotePort.clear();
        EXPECT_EQ(std::count(udp_records.begin(), udp_records.end(), endpoint), 1);
    }
}

}  // namespace
