#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <ranges>
#include <string>
#include <string_view>

#include "connection_records.h"

// The record of one list row. Texts are the snapshot's bytes (system code page), copied as they
// stand so that matching and sorting see exactly what the snapshot saw.
struct TMyRec {
    std::string Protocol;
    std::string StateText;
    std::string LocalAddr;
    std::string LocalPort;
    std::string RemoteAddr;
    std::string RemotePort;
    std::string PID;
    std::string ExeName;
    std::string ExePath;
    std::string Description;
    std::string Company;
    std::string Remark;

    bool operator==(const TMyRec&) const = default;
};

inline constexpr std::string_view kProtocolTcp = "TCP";
inline constexpr std::string_view kProtocolUdp = "UDP";

// The cell text of column 2 on every row, and the window's text for it.
inline constexpr std::string_view kNotEnabledText = "未启用";

// Column indices of the list, in display order.
enum ListColumn : int {
    kColumnPid = 0,
    kColumnProcess = 1,
    kColumnSecurity = 2,
    kColumnProtocol = 3,
    kColumnLocalAddr = 4,
    kColumnLocalPort = 5,
    kColumnRemoteAddr = 6,
    kColumnRemotePort = 7,
    kColumnState = 8,
    kColumnManage = 9,
    kColumnFilePath = 10,
    kColumnFileDescription = 11,
    kColumnCompany = 12,
    kColumnRemark = 13,
};
inline constexpr int kColumnCount = 14;

// Header text of a column; empty for an index outside the list.
std::string_view ColumnHeaderText(int column);

// Display name of a TCP state number; "未知状态" followed by the number for anything outside 1..12.
std::string TcpStateName(int32_t state);

enum class RowProtocol { Tcp, Udp };

// A row for a snapshot record. UDP rows get no state and no remote end, whatever the record
// holds. Description is the record's own and Remark stays empty: the fallback descriptions and
// the refresh marks belong to the list fill, which holds the window's texts.
TMyRec RowFromRecord(const File_Rec& record, RowProtocol protocol);

// The text a cell shows; empty for column 9 and for any index outside the list.
std::string CellText(const TMyRec& row, int column);

// Byte-wise comparison with only ASCII a..z folded to upper case (other bytes, also inside
// multi-byte characters, compare as unsigned values) and the end of a text read as byte 0.
// Negative, zero or positive like strcmp: the difference of the first differing bytes.
int CompareSortText(std::string_view a, std::string_view b);

// Compares two rows by a column's sort key. Columns without a key (0, 2, 9, 13, and any index
// outside the list) make all rows equal. A missing row compares equal to everything.
int CompareRows(const TMyRec& a, const TMyRec& b, int column);
int CompareRows(const TMyRec* a, const TMyRec* b, int column);

enum class SortDirection { Ascending, Descending };

inline constexpr int kInitialSortColumn = kColumnProcess;

// The header's sort column and direction, as the list starts.
struct SortState {
    int column = kInitialSortColumn;
    SortDirection direction = SortDirection::Ascending;

    bool operator==(const SortState&) const = default;
};

// The new sort state after a click on a column header. Column 9 and indices outside the list are
// ignored; any other click takes that column and flips the direction, also on a newly chosen
// column (a second click on the same header thus undoes the first one's direction).
SortState ApplyHeaderClick(const SortState& current, int clicked_column);

// Strict "goes before" for a stable sort. Either direction puts a row first only when the
// comparison says so strictly, which keeps equal rows in their previous order both ways.
class RowOrder {
  public:
    explicit RowOrder(const SortState& sort) : sort_(sort) {}

    bool operator()(const TMyRec& a, const TMyRec& b) const {
        return Before(CompareRows(a, b, sort_.column));
    }
    bool operator()(const TMyRec* a, const TMyRec* b) const {
        return Before(CompareRows(a, b, sort_.column));
    }

  private:
    bool Before(int comparison) const {
        return sort_.direction == SortDirection::Ascending ? comparison < 0 : comparison > 0;
    }

    SortState sort_;
};

// Stable sort of any random-access range whose elements project to a TMyRec (by reference or
// pointer): rows themselves, pointers, or indices with a projection into the model's storage.
template <std::ranges::random_access_range Rows, class Projection = std::identity>
void SortRows(Rows&& rows, const SortState& sort, Projection projection = {}) {
    std::ranges::stable_sort(rows, RowOrder(sort), projection);
}
