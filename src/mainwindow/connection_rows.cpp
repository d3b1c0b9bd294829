/*
 * Turns snapshot records into list rows and supplies each column's cell text, sort key and the
 * header-click sort rule. RowFromRecord builds a TMyRec from a record, and CellText reads it
 * through ShownField. Sorting goes through SortKey, which is ShownField minus the columns kept
 * unsortable, and CompareSortText orders the keys byte by byte. ApplyHeaderClick computes the next
 * SortState, which RowOrder and SortRows then apply.
 */
#include "connection_rows.h"

#include <array>

namespace {

// Indexed by column number; ColumnHeaderText checks the index with InColumnRange before reading an
// entry.
constexpr std::array<std::string_view, kColumnCount> kHeaderTexts = {
    "进程ID",   "进程", "安全等级", "协议",     "本地IP",   "本地端口", "目标IP",
    "目标端口", "状态", "管理",     "文件路径", "文件说明", "公司",     "备注",
};

// Index 0 unused so that the state number indexes the table directly.
constexpr std::array<std::string_view, 13> kStateNames = {
    "",          "关闭",     "监听",     "同步发送", "同步接收", "已建立", "等待完成1",
    "等待完成2", "等待关闭", "正在关闭", "最后确认", "等待时间", "删除",
};

bool InColumnRange(int column) {
    return column >= 0 && column < kColumnCount;
}

// The field a column shows, or null for the columns that show no field.
const std::string* ShownField(const TMyRec& row, int column) {
    // Column 2 (security) and column 9 (manage) fall to the default and get null; CellText answers
    // column 2 itself before it calls here.
    switch (column) {
        case kColumnPid:
            return &row.PID;
        case kColumnProcess:
            return &row.ExeName;
        case kColumnProtocol:
            return &row.Protocol;
        case kColumnLocalAddr:
            return &row.LocalAddr;
        case kColumnLocalPort:
            return &row.LocalPort;
        case kColumnRemoteAddr:
            return &row.RemoteAddr;
        case kColumnRemotePort:
            return &row.RemotePort;
        case kColumnState:
            return &row.StateText;
        case kColumnFilePath:
            return &row.ExePath;
        case kColumnFileDescription:
            return &row.Description;
        case kColumnCompany:
            return &row.Company;
        case kColumnRemark:
            return &row.Remark;
        default:
            return nullptr;
    }
}

// Columns 0 and 13 show a field but are deliberately not sortable by it.
const std::string* SortKey(const TMyRec& row, int column) {
    // A null key makes CompareRows call every pair equal, so a stable sort on these columns leaves
    // the rows in their previous order.
    if (column == kColumnPid || column == kColumnRemark) {
        return nullptr;
    }
    return ShownField(row, column);
}

// A position past the end reads as 0, so a text sorts before a longer one that starts with it:
// "ab" against "abc" at position 2 gives 0 - 'C' = -67.
int FoldedByte(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) {
        return 0;
    }
    const auto byte = static_cast<unsigned char>(text[pos]);
    return (byte >= 'a' && byte <= 'z') ? byte - ('a' - 'A') : byte;
}

}  // namespace

std::string_view ColumnHeaderText(int column) {
    return InColumnRange(column) ? kHeaderTexts[static_cast<std::size_t>(column)]
                                 : std::string_view{};
}

// State 5 reads the sixth table entry directly; 0, negatives and 13 or more get the unknown text,
// e.g. 13 gives that prefix followed by "13".
std::string TcpStateName(int32_t state) {
    if (state >= 1 && state < static_cast<int32_t>(kStateNames.size())) {
        return std::string(kStateNames[static_cast<std::size_t>(state)]);
    }
    return "未知状态" + std::to_string(state);
}

// Fields that are not assigned keep their empty default, so UDP rows have empty StateText,
// RemoteAddr and RemotePort, and every row has an empty Remark.
TMyRec RowFromRecord(const File_Rec& record, RowProtocol protocol) {
    TMyRec row;
    const bool tcp = protocol == RowProtocol::Tcp;
    row.Protocol = tcp ? kProtocolTcp : kProtocolUdp;
    if (tcp) {
        row.StateText = TcpStateName(record.State);
        row.RemoteAddr = record.RemoteAddr;
        row.RemotePort = record.RemotePort;
    }
    row.LocalAddr = record.LocalAddr;
    row.LocalPort = record.LocalPort;
    row.PID = record.PID;
    row.ExeName = record.ExeName;
    row.ExePath = record.ExePath;
    row.Description = record.Description;
    row.Company = record.Company;
    return row;
}

// Column 2 shows the same fixed text on every row; column 9 and out-of-range indices get an empty
// string because ShownField returns null for them.
std::string CellText(const TMyRec& row, int column) {
    if (column == kColumnSecurity) {
        return std::string(kNotEnabledText);
    }
    const std::string* field = ShownField(row, column);
    return field != nullptr ? *field : std::string{};
}

int CompareSortText(std::string_view a, std::string_view b) {
    // Sorting compares mostly equal names, so equal bytes are passed over before any folding.
    const std::size_t common = std::min(a.size(), b.size());
    // Only positions whose raw bytes differ are folded: 'a' against 'A' folds both to 65, the
    // difference is 0, and the scan goes on.
    for (std::size_t pos = 0; pos < common; ++pos) {
        if (a[pos] != b[pos]) {
            const int difference = FoldedByte(a, pos) - FoldedByte(b, pos);
            if (difference != 0) {
                return difference;
            }
        }
    }
    // Past the shorter text, FoldedByte gives 0 for that text, so the first remaining byte of the
    // longer one decides; a trailing byte 0 therefore compares equal to the end.
    const std::size_t length = std::max(a.size(), b.size());
    for (std::size_t pos = common; pos < length; ++pos) {
        const int difference = FoldedByte(a, pos) - FoldedByte(b, pos);
        if (difference != 0) {
            return difference;
        }
    }
    return 0;
}

// Both rows are read at the same column, so a key for a means a key for b, and checking a alone is
// enough.
int CompareRows(const TMyRec& a, const TMyRec& b, int column) {
    const std::string* key_a = SortKey(a, column);
    if (key_a == nullptr) {
        return 0;
    }
    return CompareSortText(*key_a, *SortKey(b, column));
}

int CompareRows(const TMyRec* a, const TMyRec* b, int column) {
    if (a == nullptr || b == nullptr) {
        return 0;
    }
    return CompareRows(*a, *b, column);
}

// Every accepted click flips the direction: from the initial {1, Ascending}, a click on column 4
// gives {4, Descending}, and a second click on 4 gives {4, Ascending}.
SortState ApplyHeaderClick(const SortState& current, int clicked_column) {
    if (clicked_column == kColumnManage || !InColumnRange(clicked_column)) {
        return current;
    }
    return SortState{clicked_column, current.direction == SortDirection::Ascending
                                         ? SortDirection::Descending
                                         : SortDirection::Ascending};
}
