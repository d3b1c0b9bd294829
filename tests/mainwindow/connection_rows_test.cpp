/*
 * Tests the model-free helpers behind the connection list. TcpStateName names states 1 to 12 and
 * reports any other number in a fixed form; RowFromRecord turns a File_Rec into a TMyRec, and
 * CellText and ColumnHeaderText give the text of each column. CompareSortText compares texts byte
 * by byte with ASCII lower case raised to upper, CompareRows applies it to the field a column
 * sorts on, and SortRows uses it for a stable sort of rows, pointers or indices. ApplyHeaderClick
 * turns header clicks into the SortState that SortRows reads.
 */
#include "connection_rows.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// --- TCP state names ---

struct StateCase {
    int32_t state;
    std::string name;
};

class TcpStateNameTest : public ::testing::TestWithParam<StateCase> {};

TEST_P(TcpStateNameTest, GivesDisplayName) {
    // Each case checks one number against the text the list shows in its state column.
    EXPECT_EQ(TcpStateName(GetParam().state), GetParam().name);
}

// Numbers 1 to 12 have names; 0, 13, -1 and INT32_MIN all get the unknown-state text followed by
// the decimal number, and INT32_MIN is printed whole with its sign.
INSTANTIATE_TEST_SUITE_P(
    AllStates, TcpStateNameTest,
    ::testing::Values(StateCase{1, "关闭"}, StateCase{2, "监听"}, StateCase{3, "同步发送"},
                      StateCase{4, "同步接收"}, StateCase{5, "已建立"}, StateCase{6, "等待完成1"},
                      StateCase{7, "等待完成2"}, StateCase{8, "等待关闭"}, StateCase{9, "正在关闭"},
                      StateCase{10, "最后确认"}, StateCase{11, "等待时间"}, StateCase{12, "删除"},
                      StateCase{0, "未知状态0"}, StateCase{13, "未知状态13"},
                      StateCase{-1, "未知状态-1"}, StateCase{INT32_MIN, "未知状态-2147483648"}));

// --- Rows from records and cell texts ---

File_Rec TcpRecord() {
    // Fields in order: state, local address and port, remote address and port, PID, process name,
    // path, description, company and an empty mark.
    return File_Rec{5,
                    "10.0.0.2",
                    "50123",
                    "93.184.216.34",
                    "443",
                    "4242",
                    "firefox-esr",
                    "/usr/lib/firefox-esr/firefox-esr",
                    "Browser",
                    "Debian",
                    ""};
}

TEST(RowFromRecordTest, TcpRowCopiesEveryFieldAndNamesTheState) {
    // A TCP row copies every field, turns state 5 into its name and sets the protocol to TCP; the
    // empty mark gives an empty remark.
    EXPECT_EQ(RowFromRecord(TcpRecord(), RowProtocol::Tcp),
              (TMyRec{"TCP", "已建立", "10.0.0.2", "50123", "93.184.216.34", "443", "4242",
                      "firefox-esr", "/usr/lib/firefox-esr/firefox-esr", "Browser", "Debian", ""}));
}

TEST(RowFromRecordTest, UdpRowHasNoStateNorRemoteEndWhateverTheRecordHolds) {
    File_Rec record = TcpRecord();
    // A mark in the record still leaves the row's remark empty.
    record.Mark = "ok";
    // For UDP the state, remote address and remote port are left empty even though the record
    // holds values for them.
    EXPECT_EQ(RowFromRecord(record, RowProtocol::Udp),
              (TMyRec{"UDP", "", "10.0.0.2", "50123", "", "", "4242", "firefox-esr",
                      "/usr/lib/firefox-esr/firefox-esr", "Browser", "Debian", ""}));
}

TEST(RowFromRecordTest, UnknownStateIsNamedWithItsNumber) {
    File_Rec record = TcpRecord();
    // 0 lies outside the named range 1 to 12.
    record.State = 0;
    EXPECT_EQ(RowFromRecord(record, RowProtocol::Tcp).StateText, "未知状态0");
}

TEST(CellTextTest, TcpRowShowsEachColumnsField) {
    const TMyRec row{"TCP", "监听", "0.0.0.0",        "22",           "0.0.0.0", "0",
                     "611", "sshd", "/usr/sbin/sshd", "secure shell", "Debian",  "md"};
    std::vector<std::string> cells;
    // Columns 0 to kColumnCount - 1 are read in order: PID, process, security, protocol, local
    // address and port, remote address and port, state, manage, path, description, company,
    // remark.
    for (int column = 0; column < kColumnCount; ++column) {
        cells.push_back(CellText(row, column));
    }
    // Security always shows the same fixed text and manage is always empty; every other column
    // shows its own field.
    EXPECT_THAT(cells, ElementsAre("611", "sshd", "未启用", "TCP", "0.0.0.0", "22", "0.0.0.0", "0",
                                   "监听", "", "/usr/sbin/sshd", "secure shell", "Debian", "md"));
}

TEST(CellTextTest, UdpRowHasEmptyRemoteAndStateCells) {
    // A UDP row built from a record with no remote end, path, description or company.
    const TMyRec row = RowFromRecord(
        File_Rec{0, "0.0.0.0", "53", "", "", "700", "dnsmasq", "", "", "", ""}, RowProtocol::Udp);
    EXPECT_EQ(CellText(row, kColumnProtocol), "UDP");
    EXPECT_EQ(CellText(row, kColumnRemoteAddr), "");
    EXPECT_EQ(CellText(row, kColumnRemotePort), "");
    EXPECT_EQ(CellText(row, kColumnState), "");
    EXPECT_EQ(CellText(row, kColumnSecurity), "未启用");
    EXPECT_EQ(CellText(row, kColumnManage), "");
}

TEST(CellTextTest, IndexOutsideTheListGivesEmptyText) {
    const TMyRec row = RowFromRecord(TcpRecord(), RowProtocol::Tcp);
    for (int column : {-1, kColumnCount, 100}) {
        // -1, kColumnCount and 100 all lie outside the columns, so each gives an empty text.
        EXPECT_EQ(CellText(row, column), "") << column;
    }
}

TEST(ColumnHeaderTextTest, NamesEveryColumn) {
    std::vector<std::string_view> headers;
    // The loop runs one past each end, so the first and last of the 16 headers are out of range
    // and empty.
    for (int column = -1; column <= kColumnCount; ++column) {
        headers.push_back(ColumnHeaderText(column));
    }
    EXPECT_THAT(headers, ElementsAre("", "进程ID", "进程", "安全等级", "协议", "本地IP", "本地端口",
                                     "目标IP", "目标端口", "状态", "管理", "文件路径", "文件说明",
                                     "公司", "备注", ""));
}

// --- Text comparison ---

enum class Sign { Negative, Zero, Positive };

Sign SignOf(int value) {
    // CompareSortText returns a byte difference, not just -1, 0 or 1, so only its sign is
    // compared.
    return value < 0 ? Sign::Negative : (value == 0 ? Sign::Zero : Sign::Positive);
}

struct TextCase {
    std::string a;
    std::string b;
    Sign expected;
};

class CompareSortTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(CompareSortTextTest, OrdersAsFoldedBytes) {
    const TextCase& c = GetParam();
    EXPECT_EQ(SignOf(CompareSortText(c.a, c.b)), c.expected);
    // Swapping the arguments must flip a nonzero sign and keep zero, so each case also checks that
    // the order is antisymmetric.
    const Sign mirrored = c.expected == Sign::Negative   ? Sign::Positive
                          : c.expected == Sign::Positive ? Sign::Negative
                                                         : Sign::Zero;
    EXPECT_EQ(SignOf(CompareSortText(c.b, c.a)), mirrored);
}

// Examples: "135" sorts before "3389" because '1' is below '3'; 'a' raised to 'A' (0x41) and 'Z'
// (0x5A) both lie below '_' (0x5F); '{' (0x7B) is no letter and stays above 'z' raised to 'Z'; a
// byte of 0x80 or more compares above any ASCII byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompareSortTextTest,
    ::testing::Values(
        TextCase{"", "", Sign::Zero}, TextCase{"", "0", Sign::Negative},
        TextCase{"app.exe", "APP.EXE", Sign::Zero}, TextCase{"app", "app.exe", Sign::Negative},
        // Ports and addresses are texts, not numbers.
        TextCase{"135", "3389", Sign::Negative}, TextCase{"3389", "445", Sign::Negative},
        TextCase{"445", "80", Sign::Negative}, TextCase{"192.168.1.5", "8.8.8.8", Sign::Negative},
        // Lower case is raised, not upper case lowered: '_' (0x5F) lies between the two.
        TextCase{"a", "_", Sign::Negative}, TextCase{"Z", "_", Sign::Negative},
        TextCase{"{", "z", Sign::Positive},
        // Bytes beyond ASCII are unsigned and never folded.
        TextCase{"\xE5\x85\xB3", "z", Sign::Positive},
        TextCase{"\xC3\xA9", "\xC3\x89", Sign::Positive},
        TextCase{"同步发送", "同步接收", Sign::Negative}));

TEST(CompareSortTextTest, ResultIsTheDifferenceOfTheFirstDifferingBytes) {
    // 'a' and 'A' match once raised; then 'B' meets 'd' raised to 'D', so the result is 'B' - 'D'
    // = -2.
    EXPECT_EQ(CompareSortText("aB", "Ad"), 'B' - 'D');
    // The end of the shorter text counts as a zero byte: 'x' raised to 'X' minus 0 gives 'X',
    // which is 88.
    EXPECT_EQ(CompareSortText("x", ""), 'X');
    // 0 - 0xFF gives -255, showing that bytes are read unsigned.
    EXPECT_EQ(CompareSortText("", "\xFF"), -0xFF);
}

// --- Row comparison ---

struct KeyCase {
    int column;
    // Pointer to the TMyRec field the column sorts on; -100 as column marks a field that no column
    // sorts on.
    std::string TMyRec::*field;
};

class CompareRowsKeyTest : public ::testing::TestWithParam<KeyCase> {};

// Changing one field must change the order in exactly its own column.
TEST_P(CompareRowsKeyTest, ColumnComparesOnlyItsOwnField) {
    // All fields are equal except the one set to 0xFF below, which compares above any ASCII text.
    const TMyRec a{"TCP", "已建立", "10.0.0.1", "80",   "10.0.0.9", "443",
                   "1",   "a",      "/a",       "desc", "co",       ""};
    TMyRec b = a;
    b.*GetParam().field = "\xFF";
    // The loop also covers -1 and kColumnCount, which must compare every pair as equal.
    for (int column = -1; column <= kColumnCount; ++column) {
        const int result = CompareRows(a, b, column);
        if (column == GetParam().column) {
            EXPECT_LT(result, 0) << column;
            // Swapping the rows must give the opposite sign.
            EXPECT_GT(CompareRows(b, a, column), 0) << column;
        } else {
            // Every other column ignores the changed field; for the -100 cases that holds for all
            // columns, so PID and Remark are never sort keys.
            EXPECT_EQ(result, 0) << column;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SortKeys, CompareRowsKeyTest,
                         ::testing::Values(KeyCase{kColumnProcess, &TMyRec::ExeName},
                                           KeyCase{kColumnProtocol, &TMyRec::Protocol},
                                           KeyCase{kColumnLocalAddr, &TMyRec::LocalAddr},
                                           KeyCase{kColumnLocalPort, &TMyRec::LocalPort},
                                           KeyCase{kColumnRemoteAddr, &TMyRec::RemoteAddr},
                                           KeyCase{kColumnRemotePort, &TMyRec::RemotePort},
                                           KeyCase{kColumnState, &TMyRec::StateText},
                                           KeyCase{kColumnFilePath, &TMyRec::ExePath},
                                           KeyCase{kColumnFileDescription, &TMyRec::Description},
                                           KeyCase{kColumnCompany, &TMyRec::Company},
                                           // Fields shown in a column that has no sort key.
                                           KeyCase{-100, &TMyRec::PID},
                                           KeyCase{-100, &TMyRec::Remark}));

TEST(CompareRowsTest, MissingRowComparesEqualToEverything) {
    const TMyRec row{"TCP", "", "", "", "", "", "", "app", "", "", "", ""};
    // A null pointer on either side, or on both, compares as 0 rather than ordering before or
    // after.
    EXPECT_EQ(CompareRows(nullptr, &row, kColumnProcess), 0);
    EXPECT_EQ(CompareRows(&row, nullptr, kColumnProcess), 0);
    EXPECT_EQ(CompareRows(nullptr, nullptr, kColumnProcess), 0);
}

// --- Sorting ---

// Rows identified by PID, with the tested text in one column's field.
std::vector<TMyRec> RowsWith(std::string TMyRec::*field, const std::vector<std::string>& texts) {
    // Each row's PID is its input index and every other field is empty, so the order after sorting
    // reads back through Pids.
    std::vector<TMyRec> rows;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        TMyRec row;
        row.PID = std::to_string(i);
        row.*field = texts[i];
        rows.push_back(row);
    }
    return rows;
}

std::vector<std::string> Pids(const std::vector<TMyRec>& rows) {
    std::vector<std::string> pids;
    for (const TMyRec& row : rows) {
        pids.push_back(row.PID);
    }
    return pids;
}

struct SortCase {
    const char* name;
    int column;
    std::string TMyRec::*field;
    SortDirection direction;
    std::vector<std::string> texts;
    std::vector<std::string> expected_pids;
};

class SortRowsTest : public ::testing::TestWithParam<SortCase> {};

TEST_P(SortRowsTest, GivesExpectedOrder) {
    const SortCase& c = GetParam();
    std::vector<TMyRec> rows = RowsWith(c.field, c.texts);
    SortRows(rows, SortState{c.column, c.direction});
    EXPECT_THAT(Pids(rows), ElementsAreArray(c.expected_pids));
}

constexpr auto kAsc = SortDirection::Ascending;
constexpr auto kDesc = SortDirection::Descending;

INSTANTIATE_TEST_SUITE_P(Cases, SortRowsTest,
                         ::testing::Values(SortCase{"PortsAsTexts",
                                                    kColumnLocalPort,
                                                    &TMyRec::LocalPort,
                                                    kAsc,
                                                    {"80", "445", "3389", "135"},
                                                    {"3", "2", "1", "0"}},
                                           SortCase{"CaseTiesKeepOrderEmptyFirst",
                                                    kColumnProcess,
                                                    &TMyRec::ExeName,
                                                    kAsc,
                                                    {"zsh", "app.exe", "", "APP.EXE", "bash"},
                                                    {"2", "1", "3", "4", "0"}},
                                           SortCase{"CaseTiesKeepOrderTheOtherWayRound",
                                                    kColumnProcess,
                                                    &TMyRec::ExeName,
                                                    kAsc,
                                                    {"APP.EXE", "bash", "app.exe"},
                                                    {"0", "2", "1"}},
                                           SortCase{"DescendingKeepsTiesInOrderToo",
                                                    kColumnProcess,
                                                    &TMyRec::ExeName,
                                                    kDesc,
                                                    {"app.exe", "", "bash", "APP.EXE"},
                                                    {"2", "0", "3", "1"}},
                                           SortCase{"RemoteAddressDescending",
                                                    kColumnRemoteAddr,
                                                    &TMyRec::RemoteAddr,
                                                    kDesc,
                                                    {"192.168.1.5", "", "8.8.8.8", "10.0.0.1"},
                                                    {"2", "0", "3", "1"}},
                                           SortCase{"HiddenColumnStillSortsByItsField",
                                                    kColumnFileDescription,
                                                    &TMyRec::Description,
                                                    kAsc,
                                                    {"web", "Database", "cache"},
                                                    {"2", "1", "0"}},
                                           SortCase{"PidColumnLeavesOrder",
                                                    kColumnPid,
                                                    &TMyRec::PID,
                                                    kAsc,
                                                    {"30", "10", "20"},
                                                    {"30", "10", "20"}},
                                           SortCase{"NoKeyColumnAscending",
                                                    kColumnRemark,
                                                    &TMyRec::Remark,
                                                    kAsc,
                                                    {"md", "add", ""},
                                                    {"0", "1", "2"}},
                                           SortCase{"NoKeyColumnDescending",
                                                    kColumnRemark,
                                                    &TMyRec::Remark,
                                                    kDesc,
                                                    {"md", "add", ""},
                                                    {"0", "1", "2"}},
                                           SortCase{"ManageColumnLeavesOrder",
                                                    kColumnManage,
                                                    &TMyRec::ExeName,
                                                    kDesc,
                                                    {"b", "a", "c"},
                                                    {"0", "1", "2"}},
                                           SortCase{"SecurityColumnLeavesOrder",
                                                    kColumnSecurity,
                                                    &TMyRec::ExeName,
                                                    kAsc,
                                                    {"b", "a", "c"},
                                                    {"0", "1", "2"}}),
                         [](const ::testing::TestParamInfo<SortCase>& info) {
                             // Each instance is named after its case.
                             return std::string(info.param.name);
                         });

TEST(SortRowsTest, SortsPointersAndIndicesLikeRows) {
    const std::vector<TMyRec> rows =
        RowsWith(&TMyRec::LocalPort, {"80", "445", "3389", "135", "445"});
    // Descending by port gives 80 (0), the two 445 rows (1 then 4, their input order), 3389 (2)
    // and 135 (3).
    const SortState by_port{kColumnLocalPort, kDesc};

    std::vector<const TMyRec*> pointers;
    for (const TMyRec& row : rows) {
        pointers.push_back(&row);
    }
    // The pointer version compares the rows pointed to.
    SortRows(pointers, by_port);
    std::vector<std::string> pointer_pids;
    for (const TMyRec* row : pointers) {
        pointer_pids.push_back(row->PID);
    }
    EXPECT_THAT(pointer_pids, ElementsAre("0", "1", "4", "2", "3"));

    std::vector<std::size_t> indices(rows.size());
    std::iota(indices.begin(), indices.end(), std::size_t{0});
    // The index version reads each row through the given function and sorts the indices
    // themselves, leaving the rows in place.
    SortRows(indices, by_port, [&rows](std::size_t i) -> const TMyRec& { return rows[i]; });
    EXPECT_THAT(indices, ElementsAre(0, 1, 4, 2, 3));
}

// --- Header clicks ---

TEST(SortStateTest, StartsOnProcessColumnAscending) {
    // A default SortState sorts by process name ascending.
    EXPECT_EQ(SortState{}, (SortState{kColumnProcess, kAsc}));
}

struct ClickCase {
    const char* name;
    SortState before;
    std::vector<int> clicks;
    SortState after;
};

class HeaderClickTest : public ::testing::TestWithParam<ClickCase> {};

TEST_P(HeaderClickTest, GivesExpectedSortState) {
    const ClickCase& c = GetParam();
    SortState state = c.before;
    for (int column : c.clicks) {
        state = ApplyHeaderClick(state, column);
    }
    EXPECT_EQ(state, c.after);
}

// A click on any column in range other than manage takes that column and flips the current
// direction, whether or not the column changed and even when the column has no sort key; a manage
// click, -1 and kColumnCount leave the state as it was.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderClickTest,
    ::testing::Values(
        ClickCase{"SameColumnFlipsEveryTime", {4, kAsc}, {4, 4}, {4, kAsc}},
        ClickCase{"FirstClickOnSameColumnGoesDescending", {4, kAsc}, {4}, {4, kDesc}},
        ClickCase{"NewColumnFlipsToo", {kColumnProcess, kAsc}, {6}, {6, kDesc}},
        ClickCase{"NewColumnIsNotResetToAscending", {kColumnProcess, kDesc}, {6}, {6, kAsc}},
        ClickCase{"ColumnsWithoutKeyAreStillTaken", {kColumnProcess, kAsc}, {13}, {13, kDesc}},
        ClickCase{"ManageColumnIgnored", {5, kDesc}, {kColumnManage}, {5, kDesc}},
        ClickCase{"NoColumnIgnored", {5, kAsc}, {-1, kColumnCount}, {5, kAsc}}),
    [](const ::testing::TestParamInfo<ClickCase>& info) { return std::string(info.param.name); });

TEST(HeaderClickTest, ClickThenSortOrdersByTheClickedColumnInTheNewDirection) {
    std::vector<TMyRec> rows = RowsWith(&TMyRec::RemoteAddr, {"10.0.0.1", "8.8.8.8", ""});
    rows[0].ExeName = "a";
    rows[1].ExeName = "b";
    rows[2].ExeName = "c";
    SortState state;
    // The default sort by name leaves a, b and c as rows 0, 1 and 2.
    SortRows(rows, state);
    state = ApplyHeaderClick(state, kColumnRemoteAddr);
    SortRows(rows, state);
    EXPECT_THAT(Pids(rows), ElementsAre("1", "0", "2"));

    // The manage click is ignored, so sorting again keeps that order.
    state = ApplyHeaderClick(state, kColumnManage);
    SortRows(rows, state);
    EXPECT_THAT(Pids(rows), ElementsAre("1", "0", "2"));
}

}  // namespace
