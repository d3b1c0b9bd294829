// Snapshots of the running system, checked against sockets this test opens itself.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

#include "child_process.h"
#include "connection_records.h"
#include "loopback.h"
#include "proc_net_table_source.h"
#include "sock_diag_table_source.h"

namespace {

using SourceFactory = std::function<std::unique_ptr<ConnectionTableSource>()>;

// Pairs a source factory with a name; PrintTo makes gtest print that name for the parameter
// instead of the struct's bytes.
struct NamedSource {
    const char* name;
    SourceFactory open;
    friend void PrintTo(const NamedSource& source, std::ostream* out) { *out << source.name; }
};

// Order matters: the comparison test takes index 0 as the sock_diag source and index 1 as the
// proc_net source.
const NamedSource kSources[] = {
    {"sock_diag", [] { return OpenSockDiagTableSource(); }},
    {"proc_net", [] { return OpenProcNetTableSource(); }},
};

struct Snapshot {
    std::vector<File_Rec> tcp;
    std::vector<File_Rec> udp;
    SnapshotReport report;
};

// Each call opens a new source and a new SystemProcessIdentity and releases both on return. No
// state from an earlier snapshot is reused, and the descriptor test depends on that release.
Snapshot Take(const SourceFactory& open) {
    Snapshot snapshot;
    SystemProcessIdentity identity;
    const auto source = open();
    snapshot.report = BuildConnectionTables(*source, identity, snapshot.tcp, snapshot.udp);
    return snapshot;
}

std::vector<File_Rec> TcpWith(const Snapshot& snapshot, const std::string& local_port,
                              const std::string& remote_port) {
    std::vector<File_Rec> found;
    std::copy_if(snapshot.tcp.begin(), snapshot.tcp.end(), std::back_inserter(found),
                 [&](const File_Rec& r) {
                     return r.LocalAddr == "127.0.0.1" && r.LocalPort == local_port &&
                            r.RemotePort == remote_port;
                 });
    return found;
}

std::string OwnPid() {
    return std::to_string(getpid());
}
// canonical resolves the /proc/self/exe link, giving the real file path that ExePath values are
// compared against.
std::string OwnExePath() {
    return std::filesystem::canonical("/proc/self/exe").string();
}
std::string OwnExeName() {
    return std::filesystem::path(OwnExePath()).filename().string();
}

// Polls fresh snapshots until one shows the wanted TCP record; connection teardown on loopback
// takes a moment to reach every state.
std::optional<File_Rec> AwaitTcp(const SourceFactory& open, const std::string& local_port,
                                 const std::string& remote_port, int32_t state) {
    // Up to 200 attempts with a 10 ms pause, about two seconds of sleeping in all. Each attempt
    // takes a full new snapshot and returns the first row in the wanted state.
    for (int attempt = 0; attempt < 200; ++attempt) {
        for (const File_Rec& r : TcpWith(Take(open), local_port, remote_port)) {
            if (r.State == state) {
                return r;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
}

class LiveSnapshotTest : public ::testing::TestWithParam<NamedSource> {};

TEST_P(LiveSnapshotTest, ListenerAndBothEndsOfAConnectionBelongToThisProcess) {
    // Listener, client and accepted socket all exist before the snapshot, so three loopback rows
    // owned by this process must be present.
    const TestSocket listener = TestSocket::Listener();
    const TestSocket client = TestSocket::ConnectTo(listener.LocalPort());
    const TestSocket server = listener.Accept();
    const Snapshot snapshot = Take(GetParam().open);
    EXPECT_EQ(snapshot.report.tcp_status, TableReadStatus::Complete) << snapshot.report.tcp_error;

    const auto listening = TcpWith(snapshot, listener.LocalPortText(), "0");
    ASSERT_EQ(listening.size(), 1u);
    // State 2 is the value expected for the listening row, whose remote end is the wildcard
    // address and port 0.
    EXPECT_EQ(listening[0].State, 2);
    EXPECT_EQ(listening[0].RemoteAddr, "0.0.0.0");
    EXPECT_EQ(listening[0].PID, OwnPid());
    EXPECT_EQ(listening[0].ExeName, OwnExeName());
    EXPECT_EQ(listening[0].ExePath, OwnExePath());
    EXPECT_EQ(listening[0].Mark, "");

    // The first pair is the client end, whose remote port is the listener's. The second is the
    // accepted end, which shares the listener's local port and points back at the client.
    for (const auto& [local, remote] :
         {std::pair(client.LocalPortText(), listener.LocalPortText()),
          std::pair(listener.LocalPortText(), client.LocalPortText())}) {
        const auto ends = TcpWith(snapshot, local, remote);
        ASSERT_EQ(ends.size(), 1u) << local << " -> " << remote;
        EXPECT_EQ(ends[0].State, 5);
        EXPECT_EQ(ends[0].RemoteAddr, "127.0.0.1");
        EXPECT_EQ(ends[0].PID, OwnPid());
        EXPECT_EQ(ends[0].ExePath, OwnExePath());
    }
}

TEST_P(LiveSnapshotTest, BoundUdpSocketHasNoStateAndNoRemoteEnd) {
    const TestSocket udp = TestSocket::Bound(SOCK_DGRAM);
    const Snapshot snapshot = Take(GetParam().open);
    const auto it = std::find_if(snapshot.udp.begin(), snapshot.udp.end(), [&](const File_Rec& r) {
        return r.LocalAddr == "127.0.0.1" && r.LocalPort == udp.LocalPortText();
    });
    ASSERT_NE(it, snapshot.udp.end());
    // A bound datagram socket reports State 0 and empty remote fields.
    EXPECT_EQ(it->State, 0);
    EXPECT_EQ(it->RemoteAddr, "");
    EXPECT_EQ(it->RemotePort, "");
    EXPECT_EQ(it->Mark, "");
    EXPECT_EQ(it->PID, OwnPid());
    EXPECT_EQ(it->ExeName, OwnExeName());
}

TEST_P(LiveSnapshotTest, ClosedConnectionPassesThroughItsClosingStates) {
    const TestSocket listener = TestSocket::Listener();
    TestSocket client = TestSocket::ConnectTo(listener.LocalPort());
    TestSocket server = listener.Accept();
    const std::string client_port = client.LocalPortText();
    const std::string server_port = listener.LocalPortText();

    // Closing the client first leaves its side in FIN_WAIT2, matched as state 7. The server side
    // sits in CLOSE_WAIT, state 8, still held by the open server socket, so it keeps this
    // process's PID.
    client.Close();
    const auto fin_wait2 = AwaitTcp(GetParam().open, client_port, server_port, 7);
    ASSERT_TRUE(fin_wait2) << "no FIN_WAIT2 row";
    EXPECT_EQ(fin_wait2->PID, "0");  // no descriptor holds an orphaned socket
    EXPECT_EQ(fin_wait2->ExePath, "");
    const auto close_wait = AwaitTcp(GetParam().open, server_port, client_port, 8);
    ASSERT_TRUE(close_wait) << "no CLOSE_WAIT row";
    EXPECT_EQ(close_wait->PID, OwnPid());

    server.Close();
    // Once the server closes too, the client side reaches TIME_WAIT, state 11, again with no
    // owning process.
    const auto time_wait = AwaitTcp(GetParam().open, client_port, server_port, 11);
    ASSERT_TRUE(time_wait) << "no TIME_WAIT row";
    EXPECT_EQ(time_wait->PID, "0");
    EXPECT_EQ(time_wait->ExeName, "");
}

TEST_P(LiveSnapshotTest, SocketsOfAChildProcessCarryTheChildsIdentity) {
    // The child opens a listener and a UDP socket whose ports holder reports; their rows must
    // carry the child's PID, name and canonical path, not this test's.
    SocketHolder holder(LINKSCOPE_SOCKET_HOLDER);
    const Snapshot snapshot = Take(GetParam().open);
    const auto listening = TcpWith(snapshot, std::to_string(holder.listener_port), "0");
    ASSERT_EQ(listening.size(), 1u);
    EXPECT_EQ(listening[0].PID, std::to_string(holder.process.Pid()));
    EXPECT_EQ(listening[0].ExeName, "socket_holder");
    EXPECT_EQ(listening[0].ExePath, std::filesystem::canonical(LINKSCOPE_SOCKET_HOLDER).string());
    const auto udp = std::find_if(snapshot.udp.begin(), snapshot.udp.end(), [&](const File_Rec& r) {
        return r.LocalPort == std::to_string(holder.udp_port);
    });
    ASSERT_NE(udp, snapshot.udp.end());
    EXPECT_EQ(udp->PID, std::to_string(holder.process.Pid()));
}

TEST_P(LiveSnapshotTest, RefreshesLeakNoDescriptors) {
    // Counts entries in /proc/self/fd. Both counts are taken the same way, so any descriptor the
    // directory walk itself holds appears in each.
    auto open_descriptors = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                             std::filesystem::directory_iterator());
    };
    Take(GetParam().open);  // let one-time state (the package index) settle first
    const auto before = open_descriptors();
    // Thirty more snapshots must leave the count unchanged, so every source and identity Take
    // opens must close what it opened.
    for (int i = 0; i < 30; ++i) {
        Take(GetParam().open);
    }
    EXPECT_EQ(open_descriptors(), before);
}

INSTANTIATE_TEST_SUITE_P(BothSources, LiveSnapshotTest, ::testing::ValuesIn(kSources),
                         [](const auto& info) { return std::string(info.param.name); });

// Both sources must describe the same sockets identically; only the ones held by this test and
// its child are compared, as the rest of the system may change between the two reads.
TEST(LiveSnapshotSources, GiveTheSameRecordsForTheSameSockets) {
    const TestSocket listener = TestSocket::Listener();
    const TestSocket client = TestSocket::ConnectTo(listener.LocalPort());
    const TestSocket server = listener.Accept();
    const TestSocket udp = TestSocket::Bound(SOCK_DGRAM);
    // The extra arguments give the three clients and two UDP sockets counted below.
    SocketHolder holder(LINKSCOPE_SOCKET_HOLDER, 3, 2);

    const std::string holder_pid = std::to_string(holder.process.Pid());
    // Takes the snapshot by value so records can be moved out. Only rows owned by this process or
    // the child are kept, and they are then sorted by state, ports and PID so both sources' row
    // orders line up.
    auto ours = [&](Snapshot snapshot) {
        std::vector<File_Rec> records;
        for (auto* table : {&snapshot.tcp, &snapshot.udp}) {
            for (File_Rec& r : *table) {
                if (r.PID == OwnPid() || r.PID == holder_pid) {
                    records.push_back(std::move(r));
                }
            }
        }
        std::sort(records.begin(), records.end(), [](const File_Rec& a, const File_Rec& b) {
            return std::tie(a.State, a.LocalPort, a.RemotePort, a.PID) <
                   std::tie(b.State, b.LocalPort, b.RemotePort, b.PID);
        });
        return records;
    };
    const auto from_diag = ours(Take(kSources[0].open));
    const auto from_proc = ours(Take(kSources[1].open));
    // Ours: a listener, both ends and a UDP socket; the holder's: a listener, three clients,
    // three accepted ends and two UDP sockets.
    EXPECT_EQ(from_diag.size(), 4u + 9u);
    // Whole-record equality: names, paths, addresses and Mark must agree between the sources, not
    // only the ports.
    EXPECT_EQ(from_diag, from_proc);
}

TEST(LiveSnapshotSources, ProcessThatEndedBeforeTheLookupsGivesEmptyIdentity) {
    pid_t gone = 0;
    {
        SocketHolder holder(LINKSCOPE_SOCKET_HOLDER, 0, 0);
        gone = holder.process.Pid();
    }  // killed and reaped here

    // Reports one TCP row for the reaped PID, so BuildConnectionTables asks the live system about
    // a process that no longer exists.
    class OneRow final : public ConnectionTableSource {
      public:
        explicit OneRow(uint32_t pid) : pid_(pid) {}
        TableRead<TcpTableRow> ReadTcpTable() override {
            TableRead<TcpTableRow> read;
            read.rows = {TcpTableRow{5, AddrFieldFromOctets(127, 0, 0, 1), PortFieldFromHost(1),
                                     AddrFieldFromOctets(127, 0, 0, 1), PortFieldFromHost(2),
                                     pid_}};
            return read;
        }
        TableRead<UdpTableRow> ReadUdpTable() override { return {}; }

      private:
        uint32_t pid_;
    } source(static_cast<uint32_t>(gone));
    SystemProcessIdentity identity;
    std::vector<File_Rec> tcp;
    std::vector<File_Rec> udp;
    BuildConnectionTables(source, identity, tcp, udp);
    ASSERT_EQ(tcp.size(), 1u);
    EXPECT_EQ(tcp[0].PID, std::to_string(gone));
    EXPECT_EQ(tcp[0].ExeName + tcp[0].ExePath + tcp[0].Description + tcp[0].Company, "");
}

}  // namespace
