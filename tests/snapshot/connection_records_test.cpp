/*
 * Drives BuildConnectionTables with the fakes and checks two results: the File_Rec rows it writes
 * into the fixture's tcp and udp vectors, and the SnapshotReport it returns. Each test presets
 * table rows and identity maps, calls Build, then compares fields, order, lookup counts or
 * per-table status. Rows keep table order and duplicates. Identity comes from one process snapshot
 * plus one path lookup per distinct pid and one version lookup per distinct path. Every build
 * replaces both vectors.
 */
#include "connection_records.h"

#include <gtest/gtest.h>

#include "fake_sources.h"

namespace {

TcpTableRow Tcp(uint32_t state, uint8_t last_octet, uint16_t local_port, uint16_t remote_port,
                uint32_t pid) {
    return TcpTableRow{state,
                       AddrFieldFromOctets(127, 0, 0, last_octet),
                       PortFieldFromHost(local_port),
                       AddrFieldFromOctets(10, 1, 2, 3),
                       PortFieldFromHost(remote_port),
                       pid};
}

UdpTableRow Udp(uint16_t port, uint32_t pid) {
    return UdpTableRow{AddrFieldFromOctets(0, 0, 0, 0), PortFieldFromHost(port), pid};
}

class BuildConnectionTablesTest : public ::testing::Test {
  protected:
    BuildConnectionTablesTest() {
        // Pid 100 is listed twice, and the first test expects "web.exe", so the first entry for a
        // pid must win over "shadowed.exe".
        identity.processes = {{100, "web.exe"}, {200, "db"}, {100, "shadowed.exe"}};
        // Pid 300 has a path but no process entry, and "/usr/bin/late" has no version strings; pid
        // 999, used later, appears in none of these maps.
        identity.paths = {{100, "/opt/web/web.exe"}, {200, "/usr/sbin/db"}, {300, "/usr/bin/late"}};
        identity.versions = {{"/opt/web/web.exe", {"Web server", "Orvo"}},
                             {"/usr/sbin/db", {"Database", ""}}};
    }

    // Passes the fixture's own vectors, so results land in tcp and udp rather than in the global
    // TcpRecords and UdpRecords.
    SnapshotReport Build() { return BuildConnectionTables(tables, identity, tcp, udp); }

    FakeTableSource tables;
    FakeIdentity identity;
    std::vector<File_Rec> tcp;
    std::vector<File_Rec> udp;
};

TEST_F(BuildConnectionTablesTest, FillsEveryFieldOfTcpAndUdpRecords) {
    tables.tcp.rows = {Tcp(2, 1, 80, 0, 100)};
    tables.udp.rows = {Udp(53, 200)};
    Build();

    ASSERT_EQ(tcp.size(), 1u);
    EXPECT_EQ(tcp[0], (File_Rec{2, "127.0.0.1", "80", "10.1.2.3", "0", "100", "web.exe",
                                "/opt/web/web.exe", "Web server", "Orvo", ""}));
    ASSERT_EQ(udp.size(), 1u);
    EXPECT_EQ(udp[0], (File_Rec{0, "0.0.0.0", "53", "", "", "200", "db", "/usr/sbin/db", "Database",
                                "", ""}));
}

TEST_F(BuildConnectionTablesTest, KeepsTableOrderAndDuplicates) {
    tables.tcp.rows = {Tcp(5, 9, 4000, 80, 100), Tcp(2, 1, 22, 0, 100), Tcp(5, 9, 4000, 80, 100)};
    Build();
    ASSERT_EQ(tcp.size(), 3u);
    EXPECT_EQ(tcp[0].LocalPort, "4000");
    EXPECT_EQ(tcp[1].LocalPort, "22");
    EXPECT_EQ(tcp[0], tcp[2]);
}

TEST_F(BuildConnectionTablesTest, LooksEachProcessUpOnceWithTheResultsOfALookupPerRow) {
    // Worked example: i = 0 gives a TCP row for pid 200 and a UDP row for pid 300, and i = 1 gives
    // pid 100 for both, so 100 rows touch only pids 100, 200 and 300.
    for (int i = 0; i < 50; ++i) {
        tables.tcp.rows.push_back(
            Tcp(5, 1, static_cast<uint16_t>(1000 + i), 80, i % 2 ? 100 : 200));
        tables.udp.rows.push_back(Udp(static_cast<uint16_t>(2000 + i), i % 3 ? 100 : 300));
    }
    Build();

    // Counts are checked before the lambda below runs, because the lambda's own calls to the fake
    // raise the same counters.
    EXPECT_EQ(identity.snapshots_taken, 1);
    EXPECT_EQ(identity.path_lookups, (std::map<uint32_t, int>{{100, 1}, {200, 1}, {300, 1}}));
    EXPECT_EQ(identity.version_lookups,
              (std::map<std::string, int>{
                  {"/opt/web/web.exe", 1}, {"/usr/sbin/db", 1}, {"/usr/bin/late", 1}}));

    const ProcessSnapshot processes(identity.processes);
    auto expect_per_row_identity = [&](const File_Rec& record) {
        const uint32_t pid = static_cast<uint32_t>(std::stoul(record.PID));
        EXPECT_EQ(record.ExeName, GetProcessExeName(processes, pid));
        EXPECT_EQ(record.ExePath, identity.GetProcessFilePath(pid));
        const VersionStrings version = identity.GetFileVersionStrings(record.ExePath);
        EXPECT_EQ(record.Description, version.description);
        EXPECT_EQ(record.Company, version.company);
    };
    for (const auto* records : {&tcp, &udp}) {
        for (const File_Rec& record : *records) {
            expect_per_row_identity(record);
        }
    }
}

TEST_F(BuildConnectionTablesTest, ProcessMissingFromTheSnapshotStillGetsItsPath) {
    tables.udp.rows = {Udp(7, 300)};
    Build();
    ASSERT_EQ(udp.size(), 1u);
    EXPECT_EQ(udp[0].ExeName, "");
    EXPECT_EQ(udp[0].ExePath, "/usr/bin/late");
}

TEST_F(BuildConnectionTablesTest, VanishedProcessGivesEmptyIdentityAndNoVersionLookup) {
    tables.tcp.rows = {Tcp(5, 1, 5000, 80, 999)};
    Build();
    ASSERT_EQ(tcp.size(), 1u);
    EXPECT_EQ(tcp[0].PID, "999");
    // Joining the four fields checks in one assertion that all are empty; with no path, no version
    // lookup is made at all.
    EXPECT_EQ(tcp[0].ExeName + tcp[0].ExePath + tcp[0].Description + tcp[0].Company, "");
    EXPECT_TRUE(identity.version_lookups.empty());
}

TEST_F(BuildConnectionTablesTest, FailedProcessSnapshotEmptiesOnlyTheNames) {
    // A failed snapshot drops only the names; path and version lookups still run per pid.
    identity.snapshot_fails = true;
    tables.tcp.rows = {Tcp(2, 1, 80, 0, 100)};
    Build();
    ASSERT_EQ(tcp.size(), 1u);
    EXPECT_EQ(tcp[0].ExeName, "");
    EXPECT_EQ(tcp[0].ExePath, "/opt/web/web.exe");
    EXPECT_EQ(tcp[0].Company, "Orvo");
}

TEST_F(BuildConnectionTablesTest, AFailedTableKeepsItsRowsAndDoesNotStopTheOther) {
    tables.tcp = {{Tcp(5, 1, 1, 2, 100)}, TableReadStatus::Partial, "cut"};
    tables.udp.rows = {Udp(53, 200)};
    SnapshotReport report = Build();
    EXPECT_EQ(report.tcp_status, TableReadStatus::Partial);
    EXPECT_EQ(report.tcp_error, "cut");
    EXPECT_EQ(tcp.size(), 1u);
    EXPECT_EQ(udp.size(), 1u);

    // An Unreadable TCP table leaves tcp empty while UDP is built as before. udp_reads reaching 2
    // shows that each build reads the UDP table once.
    tables.tcp = {{}, TableReadStatus::Unreadable, "no table"};
    report = Build();
    EXPECT_EQ(report.tcp_status, TableReadStatus::Unreadable);
    EXPECT_TRUE(tcp.empty());
    EXPECT_EQ(report.udp_status, TableReadStatus::Complete);
    EXPECT_EQ(udp.size(), 1u);
    EXPECT_EQ(tables.udp_reads, 2);
}

TEST_F(BuildConnectionTablesTest, EveryBuildReplacesTheArraysAndClearsMatchMarks) {
    tables.tcp.rows = {Tcp(5, 1, 1, 2, 100), Tcp(5, 1, 3, 4, 100)};
    tables.udp.rows = {Udp(53, 200)};
    Build();
    // The second build rebuilds udp from unchanged rows, so its fresh record must come back with
    // an empty Mark.
    tcp[0].Mark = "ok";
    udp[0].Mark = "ok";

    tables.tcp.rows = {Tcp(5, 1, 1, 2, 100)};
    Build();
    ASSERT_EQ(tcp.size(), 1u);
    EXPECT_EQ(tcp[0].Mark, "");
    EXPECT_EQ(udp[0].Mark, "");
}

// No test here passes the globals to BuildConnectionTables, so they stay empty.
TEST(RefreshConnectionTablesGlobals, StartEmpty) {
    EXPECT_TRUE(TcpRecords.empty());
    EXPECT_TRUE(UdpRecords.empty());
}

}  // namespace
