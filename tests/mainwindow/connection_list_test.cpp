/*
 * Drives ConnectionListModel through ListFixture. Each test sets the TCP and UDP records the next
 * snapshot reports in next_tcp and next_udp, calls FillConnectionList once and then
 * RefreshConnectionList, and reads rows back through Column, Row and the counters. Fill builds
 * every row afresh with empty remarks. A refresh keeps rows whose connection is still reported,
 * appends new ones marked add, marks a changed TCP state md, deletes rows whose connection is
 * gone, and clears TCP remarks on the following refresh. Rows come back sorted by process name,
 * the default sort.
 */
#include "connection_list.h"

#include <gtest/gtest.h>

#include "list_fixture.h"

namespace {

using Texts = std::vector<std::string>;

class ConnectionListTest : public ::testing::Test, public ListFixture {};

TEST_F(ConnectionListTest, FillMakesOneRowPerRecordWithTheFallbackDescriptions) {
    next_tcp = {TcpRecord(5, "10.0.0.2", "5000", "1.1.1.1", "443", "10", "web", "/usr/bin/web"),
                TcpRecord(2, "0.0.0.0", "445", "0.0.0.0", "0", "4", "System", "")};
    next_udp = {UdpRecord("0.0.0.0", "137", "0", "Idle", ""),
                UdpRecord("0.0.0.0", "138", "7", "system", "")};
    Model().FillConnectionList();

    ASSERT_EQ(Model().rowCount(), 4);
    // This row is last because rows sort by folded name: Idle, System, system, web.
    const TMyRec* web = Model().Row(Model().rowCount() - 1);
    // State 5 shows as the name TcpStateName gives it.
    EXPECT_EQ(*web, (TMyRec{"TCP", "已建立", "10.0.0.2", "5000", "1.1.1.1", "443", "10", "web",
                            "/usr/bin/web", "Described", "", ""}));
    // Keyed by name, so System and system are separate entries.
    std::map<std::string, std::string> description_of;
    for (int row = 0; row < Model().rowCount(); ++row) {
        description_of[Model().Row(row)->ExeName] = Model().Row(row)->Description;
        EXPECT_EQ(Model().Row(row)->Remark, "");
    }
    EXPECT_EQ(description_of["System"], "SYSTEM-DESC");
    EXPECT_EQ(description_of["Idle"], "IDLE-DESC");
    EXPECT_EQ(description_of["system"], "IDLE-DESC");  // the match is case-sensitive
    EXPECT_EQ(Model().NetCount(), 4);
    EXPECT_EQ(Model().AppCount(), 1);  // rows without a path count no program
}

TEST_F(ConnectionListTest, LocalFilterHidesOnlyTcpFromLoopbackToLoopback) {
    show_local = false;
    // Only the first record, loopback to loopback, is hidden; the UDP record on loopback still
    // shows.
    next_tcp = {TcpRecord(5, "127.0.0.1", "1", "127.0.0.1", "2", "10", "hidden.exe"),
                TcpRecord(5, "127.0.0.1", "3", "10.0.0.1", "4", "11", "shown.exe")};
    next_udp = {UdpRecord("127.0.0.1", "53", "12", "dns.exe")};
    Model().FillConnectionList();
    EXPECT_EQ(Column(kColumnProcess), (Texts{"dns.exe", "shown.exe"}));
    EXPECT_EQ(Model().NetCount(), 2);
    EXPECT_EQ(Model().AppCount(), 3);  // the hidden connection's program still counts

    // Refreshing under the same filter keeps the row hidden and its program counted.
    Model().RefreshConnectionList();
    EXPECT_EQ(Model().rowCount(), 2);
    EXPECT_EQ(Model().AppCount(), 3);

    show_local = true;  // read afresh: the next refresh shows it as new
    Model().RefreshConnectionList();
    EXPECT_EQ(Column(kColumnProcess), (Texts{"dns.exe", "hidden.exe", "shown.exe"}));
    // Row 1 is hidden.exe, marked add like any new connection.
    EXPECT_EQ(Model().Row(1)->Remark, "add");

    // Hiding again deletes the row on the next refresh.
    show_local = false;
    Model().RefreshConnectionList();
    EXPECT_EQ(Column(kColumnProcess), (Texts{"dns.exe", "shown.exe"}));
}

TEST_F(ConnectionListTest, RefreshOfAnUnchangedSystemOnlyClearsTcpRemarks) {
    next_tcp = {TcpRecord(5, "10.0.0.2", "5000", "1.1.1.1", "443", "10", "web")};
    Model().FillConnectionList();
    next_tcp.push_back(TcpRecord(2, "0.0.0.0", "80", "0.0.0.0", "0", "11", "srv"));
    next_udp = {UdpRecord("0.0.0.0", "68", "12", "dhcp")};
    Model().RefreshConnectionList();
    // The new srv and dhcp rows are marked add; web keeps its empty remark.
    EXPECT_EQ(Column(kColumnRemark), (Texts{"add", "add", ""}));

    rows_inserted = rows_removed = 0;
    // With the same snapshot again there are no insertions or removals; srv's TCP add is cleared
    // while dhcp's UDP add stays.
    Model().RefreshConnectionList();
    EXPECT_EQ(rows_inserted, 0);
    EXPECT_EQ(rows_removed, 0);
    EXPECT_EQ(Column(kColumnProcess), (Texts{"dhcp", "srv", "web"}));
    EXPECT_EQ(Column(kColumnRemark), (Texts{"add", "", ""}));
}

TEST_F(ConnectionListTest, ChangedStateIsMarkedOnceThenCleared) {
    next_tcp = {TcpRecord(5, "10.0.0.2", "5000", "1.1.1.1", "443", "10", "web")};
    Model().FillConnectionList();
    next_tcp[0].State = 8;
    // State 8 differs from the row's state 5, so the state text is rewritten and the row is marked
    // md.
    Model().RefreshConnectionList();
    EXPECT_EQ(Column(kColumnState), Texts{"等待关闭"});
    EXPECT_EQ(Column(kColumnRemark), Texts{"md"});
    // One refresh later md is cleared although nothing changed.
    Model().RefreshConnectionList();
    EXPECT_EQ(Column(kColumnRemark), Texts{""});
    // Only the state is refreshed; the identity texts stay as they were appended.
    next_tcp[0].ExePath = "/elsewhere";
    Model().RefreshConnectionList();
    EXPECT_EQ(Column(kColumnFilePath), Texts{"/usr/bin/app"});
}

TEST_F(ConnectionListTest, RowsOfGoneConnectionsAreDeleted) {
    next_tcp = {TcpRecord(5, "10.0.0.2", "1", "1.1.1.1", "443", "10", "a"),
                TcpRecord(5, "10.0.0.2", "2", "1.1.1.1", "443", "10", "b")};
    next_udp = {UdpRecord("0.0.0.0", "68", "12", "c")};
    Model().FillConnectionList();
    next_tcp.erase(next_tcp.begin());
    next_udp[0].PID = "13";  // another process now: a new endpoint
    // Record a is gone and c has a new PID, so the rows of a and the old c go and c is appended
    // anew; b is untouched.
    Model().RefreshConnectionList();
    EXPECT_EQ(Column(kColumnProcess), (Texts{"b", "c"}));
    EXPECT_EQ(Column(kColumnRemark), (Texts{"", "add"}));
    EXPECT_EQ(rows_removed, 2);

    next_tcp.clear();
    next_udp.clear();
    Model().RefreshConnectionList();
    EXPECT_EQ(Model().rowCount(), 0);
    EXPECT_EQ(Model().NetCount(), 0);
    EXPECT_EQ(Model().AppCount(), 0);
    // An empty list has no selection.
    EXPECT_EQ(Model().SelectedRow(), -1);
}

TEST_F(ConnectionListTest, DuplicateKeysNeverPileUpRows) {
    const File_Rec twin = UdpRecord("0.0.0.0", "5353", "20", "mdns");
    // Identical records each get a row: three UDP and two TCP make five.
    next_udp = {twin, twin, twin};
    next_tcp = {TcpRecord(5, "10.0.0.2", "1", "1.1.1.1", "443", "10", "a"),
                TcpRecord(5, "10.0.0.2", "1", "1.1.1.1", "443", "10", "a")};
    Model().FillConnectionList();
    for (int refresh = 0; refresh < 4; ++refresh) {
        Model().RefreshConnectionList();
        EXPECT_EQ(Model().rowCount(), 5) << refresh;
    }
    // Dropping one twin drops exactly one row.
    next_udp.pop_back();
    Model().RefreshConnectionList();
    EXPECT_EQ(Model().rowCount(), 4);
}

TEST_F(ConnectionListTest, ProgramsAreCountedByTheirNamesAsText) {
    // The fill counts in snapshot order, a refresh in the list's order (here by name).
    struct Case {
        Texts names;
        int fill_programs;
        int refresh_programs;
    };
    const Case cases[] = {
        {{"abc.exe", "abc"}, 1, 2},  // the fill finds the second inside the first
        {{"abc", "abc.exe"}, 2, 2}, {{"App.exe", "app.exe"}, 2, 2}, {{"one", "one", "one"}, 1, 1},
        {{"a@$!b", "b"}, 2, 2},  // a name holding the marker counts twice, as it always has
    };
    for (const Case& c : cases) {
        // A fresh fixture for each case, so nothing carries over between cases.
        ListFixture list;
        int port = 1000;
        for (const std::string& name : c.names) {
            // Distinct ports keep every record its own endpoint even when names repeat.
            list.next_udp.push_back(UdpRecord("0.0.0.0", std::to_string(port++), "1", name));
        }
        list.Model().FillConnectionList();
        EXPECT_EQ(list.Model().AppCount(), c.fill_programs) << ::testing::PrintToString(c.names);
        // A refresh sees abc before abc.exe, so it counts 2 where the fill counted 1.
        list.Model().RefreshConnectionList();
        EXPECT_EQ(list.Model().AppCount(), c.refresh_programs) << ::testing::PrintToString(c.names);
    }
}

TEST_F(ConnectionListTest, FillSelectsTheLastUdpRowWhenNoOtherNameIsEmpty) {
    next_tcp = {TcpRecord(5, "10.0.0.2", "1", "1.1.1.1", "443", "10", "b")};
    next_udp = {UdpRecord("0.0.0.0", "1", "11", "m"), UdpRecord("0.0.0.0", "2", "12", "z")};
    Model().FillConnectionList();
    // The fill selects z, the last of the UDP rows m and z.
    EXPECT_EQ(Column(kColumnProcess), (Texts{"b", "m", "z"}));
    ASSERT_NE(Selected(), nullptr);
    EXPECT_EQ(Selected()->ExeName, "z");
    EXPECT_EQ(Model().FocusedRow(), Model().SelectedRow());
}

TEST_F(ConnectionListTest, RefreshKeepsASurvivingSelectionAndReplacesAVanishedOne) {
    next_tcp = {TcpRecord(5, "10.0.0.2", "1", "1.1.1.1", "443", "10", "b"),
                TcpRecord(5, "10.0.0.2", "2", "1.1.1.1", "443", "10", "m")};
    Model().FillConnectionList();
    Model().SelectAndFocus(1);
    next_tcp.push_back(TcpRecord(5, "10.0.0.2", "3", "1.1.1.1", "443", "10", "a"));
    // The new a sorts first and pushes m to row 2; the selection moves with it.
    Model().RefreshConnectionList();
    EXPECT_EQ(Column(kColumnProcess), (Texts{"a", "b", "m"}));
    EXPECT_EQ(Selected()->ExeName, "m");  // the same row, wherever it moved

    next_tcp.erase(next_tcp.begin() + 1);  // "m" goes
    Model().RefreshConnectionList();
    // With m gone, selection and focus fall on a in row 0.
    EXPECT_EQ(Selected()->ExeName, "a");
    EXPECT_EQ(Model().FocusedRow(), 0);
}

TEST_F(ConnectionListTest, HeaderClicksSortAsTextAndFlipTheDirection) {
    for (const char* port : {"80", "445", "135", "3389"}) {
        next_udp.push_back(UdpRecord("0.0.0.0", port, "1", "p"));
    }
    Model().FillConnectionList();
    // The sort was by process, ascending; the click takes the port column and flips to descending,
    // ordering the ports as text.
    Model().HeaderClicked(kColumnLocalPort);
    EXPECT_EQ(Model().Sort().direction, SortDirection::Descending);
    EXPECT_EQ(Column(kColumnLocalPort), (Texts{"80", "445", "3389", "135"}));
    Model().HeaderClicked(kColumnLocalPort);
    EXPECT_EQ(Column(kColumnLocalPort), (Texts{"135", "3389", "445", "80"}));
    const Texts before = Column(kColumnLocalPort);
    // The manage column takes no clicks, so the sort state and the order stay.
    Model().HeaderClicked(kColumnManage);
    EXPECT_EQ(Model().Sort(), (SortState{kColumnLocalPort, SortDirection::Ascending}));
    EXPECT_EQ(Column(kColumnLocalPort), before);
}

TEST_F(ConnectionListTest, CellsAndHeadersReachViewsAsText) {
    next_udp = {UdpRecord("0.0.0.0", "68", "12", "进程.exe")};
    Model().FillConnectionList();
    const QModelIndex name = Model().index(0, kColumnProcess);
    EXPECT_EQ(Model().data(name, Qt::DisplayRole).toString(), QString::fromUtf8("进程.exe"));
    // The security column shows the same fixed text for every row.
    EXPECT_EQ(Model().data(Model().index(0, kColumnSecurity), Qt::DisplayRole).toString(),
              QString::fromUtf8("未启用"));
    EXPECT_EQ(Model().headerData(kColumnState, Qt::Horizontal, Qt::DisplayRole).toString(),
              QString::fromUtf8("状态"));
    // The PID cell supplies a background value.
    EXPECT_TRUE(Model().data(Model().index(0, kColumnPid), Qt::BackgroundRole).isValid());
}

}  // namespace
