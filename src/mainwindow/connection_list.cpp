/*
 * Holds the connection rows as owned TMyRec pointers and keeps them sorted by sort_.
 * FillConnectionList and RefreshConnectionList each take a fresh snapshot and append new rows.
 * Each then runs one sort: CurrentOrder records every row's old position, SortOrder orders those
 * entries, and Reorder moves the rows and remaps persistent indexes. A refresh first matches
 * existing rows against the new records by key hash, rewrites TCP states, and removes the rows no
 * record matched. The selection lives in selection_, which views share, and the counters are set
 * last.
 */
#include "connection_list.h"

#include <QColor>
#include <algorithm>

#include "program_counter.h"
#include "record_matcher.h"

namespace {

constexpr std::string_view kLoopback = "127.0.0.1";
// A refresh marks a newly appended row with the first remark and a TCP row whose state changed
// with the second; a matched row with an unchanged state gets an empty remark.
constexpr const char* kAddedRemark = "add";
constexpr const char* kStateChangedRemark = "md";

// A default row; a row whose cell compares equal to it in the sort column counts as having an
// empty key.
const TMyRec kEmptyRow;

bool HasEmptyKey(const TMyRec& row, int column) {
    return CompareRows(row, kEmptyRow, column) == 0;
}

}  // namespace

// A row's place in the order the list had just before its one sort of a fill or refresh.
struct ConnectionListModel::MergeRow {
    const TMyRec* row;
    uint32_t sequence;  // its index in the list before the sort
    bool appended;      // appended by this fill or refresh
};

namespace {

// The list has always re-sorted itself at every appended row while that row was still empty,
// then sorted once more at the end. One stable sort with this order gives the same result:
// ascending, a row appended among equal rows lands in front of them (an empty row sorts first
// and is filled after it was placed), except among rows whose key is empty, where it stays
// last; descending, an appended row always lands behind its equals.
class MergeOrder {
  public:
    explicit MergeOrder(const SortState& sort) : sort_(sort) {}

    template <typename Row>
    bool operator()(const Row& a, const Row& b) const {
        const int comparison = CompareRows(*a.row, *b.row, sort_.column);
        if (sort_.direction == SortDirection::Descending) {
            // Descending, equal rows keep list order, so appended rows, which have the higher
            // sequences, stay behind the existing ones.
            return comparison != 0 ? comparison > 0 : a.sequence < b.sequence;
        }
        if (comparison != 0) {
            return comparison < 0;
        }
        // Among empty keys the order is pure list order, so an appended row stays last.
        if (HasEmptyKey(*a.row, sort_.column)) {
            return a.sequence < b.sequence;
        }
        // With a non-empty key, an appended row goes in front of an existing row that compares
        // equal to it.
        if (a.appended != b.appended) {
            return a.appended;
        }
        // Among equal appended rows the later one goes first. For example, equal appended rows
        // with sequences 5 and 6 end up as 6, 5, because each was placed in front of those already
        // there.
        return a.appended ? a.sequence > b.sequence : a.sequence < b.sequence;
    }

  private:
    SortState sort_;
};

}  // namespace

// The selection model is parented to this model, so it selects rows of this model only.
ConnectionListModel::ConnectionListModel(ConnectionListSetup setup, QObject* parent)
    : QAbstractTableModel(parent),
      setup_(std::move(setup)),
      selection_(std::make_unique<QItemSelectionModel>(this)) {}

ConnectionListModel::~ConnectionListModel() = default;

int ConnectionListModel::rowCount(const QModelIndex& parent) const {
    // A flat table: a valid parent index has no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ConnectionListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant ConnectionListModel::data(const QModelIndex& index, int role) const {
    const TMyRec* row = index.isValid() ? Row(index.row()) : nullptr;
    if (row == nullptr) {
        return {};
    }
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            // Cell text is decoded from the local 8-bit encoding, and the tooltip shows the same
            // text.
            return QString::fromLocal8Bit(CellText(*row, index.column()));
        case Qt::DecorationRole:
            if (index.column() == kColumnProcess && setup_.process_icon) {
                return setup_.process_icon(*row);
            }
            return {};
        case Qt::BackgroundRole:
            // Only the PID column gets a background of its own; other cells keep the view's.
            return index.column() == kColumnPid ? QVariant(QColor(255, 255, 236)) : QVariant();
        case Qt::TextAlignmentRole:
            return index.column() == kColumnManage ? QVariant(Qt::AlignCenter) : QVariant();
        default:
            return {};
    }
}

QVariant ConnectionListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    const std::string_view text = ColumnHeaderText(section);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

const TMyRec* ConnectionListModel::Row(int row) const {
    return row >= 0 && row < static_cast<int>(rows_.size()) ? rows_[row].get() : nullptr;
}

int ConnectionListModel::RowOf(const TMyRec* record) const {
    // Linear search by pointer identity, so it costs one pass over the rows.
    const auto it = std::find_if(rows_.begin(), rows_.end(),
                                 [record](const auto& row) { return row.get() == record; });
    return it == rows_.end() ? -1 : static_cast<int>(it - rows_.begin());
}

int ConnectionListModel::SelectedRow() const {
    const QModelIndexList selected = selection_->selectedRows();
    // With single selection there is at most one selected row; the first is taken.
    return selected.isEmpty() ? -1 : selected.first().row();
}

int ConnectionListModel::FocusedRow() const {
    const QModelIndex current = selection_->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void ConnectionListModel::SelectAndFocus(int row) {
    // Out-of-range rows are ignored. ClearAndSelect together with Rows selects the whole row and
    // also makes it current.
    if (Row(row) != nullptr) {
        selection_->setCurrentIndex(
            index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
}

TMyRec ConnectionListModel::NewRow(const File_Rec& record, RowProtocol protocol,
                                   const char* remark) const {
    TMyRec row = RowFromRecord(record, protocol);
    // Only rows without a path get a description here: "System" gets one text and every other name
    // gets the idle text.
    if (record.ExePath.empty()) {
        row.Description =
            record.ExeName == "System" ? setup_.system_description : setup_.idle_description;
    }
    row.Remark = remark;
    return row;
}

bool ConnectionListModel::IsHiddenLocal(const TMyRec& row) const {
    // Only TCP rows from loopback to loopback are hidden, and only while show_local returns false;
    // it is asked anew at each call.
    return row.Protocol == kProtocolTcp && row.LocalAddr == kLoopback &&
           row.RemoteAddr == kLoopback && !setup_.show_local();
}

void ConnectionListModel::RemoveRows(const std::vector<bool>& keep) {
    // The rows that go are first moved behind the others and then removed as one block: one
    // notice each instead of moving the rest of the list once for every gap.
    std::vector<MergeRow> order;
    order.reserve(rows_.size());
    // Kept rows come first in their order, then the rest. For example, keep = {true, false, true}
    // gives sequences 0, 2, 1: the middle row moves to the end and is removed. keep must have one
    // entry per row.
    for (const bool kept : {true, false}) {
        for (uint32_t i = 0; i < rows_.size(); ++i) {
            if (keep[i] == kept) {
                order.push_back({rows_[i].get(), i, false});
            }
        }
    }
    const auto kept_rows = static_cast<int>(std::count(keep.begin(), keep.end(), true));
    // Nothing to remove: return before any layout or removal notice is sent.
    if (kept_rows == static_cast<int>(rows_.size())) {
        return;
    }
    Reorder(order);
    // After Reorder the doomed rows form the tail, from kept_rows to the last row.
    beginRemoveRows({}, kept_rows, static_cast<int>(rows_.size()) - 1);
    rows_.resize(static_cast<std::size_t>(kept_rows));
    endRemoveRows();
}

void ConnectionListModel::AppendRows(std::vector<std::unique_ptr<TMyRec>> added) {
    if (added.empty()) {
        return;
    }
    const int first = static_cast<int>(rows_.size());
    // Appended rows get the next positions: with 10 rows and 3 added, rows 10 to 12 are announced.
    beginInsertRows({}, first, first + static_cast<int>(added.size()) - 1);
    std::move(added.begin(), added.end(), std::back_inserter(rows_));
    endInsertRows();
}

std::vector<ConnectionListModel::MergeRow> ConnectionListModel::CurrentOrder(
    uint32_t first_appended) const {
    std::vector<MergeRow> order;
    order.reserve(rows_.size());
    for (uint32_t i = 0; i < rows_.size(); ++i) {
        // Sequence is the current position, and rows from first_appended on are flagged as
        // appended for MergeOrder.
        order.push_back({rows_[i].get(), i, i >= first_appended});
    }
    return order;
}

void ConnectionListModel::SortOrder(std::vector<MergeRow>& order, uint32_t first_appended) const {
    const MergeOrder before(sort_);
    // Expects order as CurrentOrder builds it, with first_appended no greater than its size.
    const auto appended = order.begin() + first_appended;
    // Between refreshes the list stays sorted, so usually only the new rows need sorting and
    // merging in.
    if (std::is_sorted(order.begin(), appended, before)) {
        std::sort(appended, order.end(), before);  // no ties: the sequence decides them
        std::inplace_merge(order.begin(), appended, order.end(), before);
    } else {
        // Existing rows can fall out of order, for instance when a refresh rewrites StateText in
        // place; then the whole list is sorted.
        std::stable_sort(order.begin(), order.end(), before);
    }
}

void ConnectionListModel::Reorder(const std::vector<MergeRow>& order) {
    bool unchanged = true;
    // If every row keeps its position, no layout signals are sent.
    for (std::size_t i = 0; i < order.size() && unchanged; ++i) {
        unchanged = order[i].sequence == i;
    }
    if (unchanged) {
        return;
    }
    // Views are told before the rows move, so they can record their persistent indexes.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> new_row_of(rows_.size());
    std::vector<std::unique_ptr<TMyRec>> sorted(rows_.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        // new_row_of maps each old position to its new one.
        new_row_of[order[i].sequence] = static_cast<int>(i);
        sorted[i] = std::move(rows_[order[i].sequence]);
    }
    rows_ = std::move(sorted);
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& old_index : from) {
        // For example, a persistent index at old row 4 whose row now sits first becomes index(0,
        // column).
        to.append(index(new_row_of[old_index.row()], old_index.column()));
    }
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ConnectionListModel::SetCounters(int app_count) {
    app_count_ = app_count;
    // net_count_ counts the shown rows, after hidden local rows were dropped.
    net_count_ = static_cast<int>(rows_.size());
    emit CountersChanged();
}

void ConnectionListModel::FillConnectionList() {
    setup_.take_snapshot();
    ProgramCounter programs;
    std::vector<std::unique_ptr<TMyRec>> added;
    const TMyRec* last_appended = nullptr;  // the last row appended, while it stays
    auto append = [&](const File_Rec& record, RowProtocol protocol) {
        auto row = std::make_unique<TMyRec>(NewRow(record, protocol, ""));
        if (!record.ExePath.empty()) {
            // Programs are counted before the hidden check, so a hidden local connection still
            // counts toward app_count_.
            programs.Count(row->ExeName);
        }
        // A hidden local connection is dropped right after it was appended and counted.
        last_appended = IsHiddenLocal(*row) ? nullptr : row.get();
        if (last_appended != nullptr) {
            added.push_back(std::move(row));
        }
    };
    // TCP records are appended before UDP ones, and that order sets the sequences that break ties.
    for (const File_Rec& record : *setup_.tcp_records) {
        append(record, RowProtocol::Tcp);
    }
    for (const File_Rec& record : *setup_.udp_records) {
        append(record, RowProtocol::Udp);
    }

    // On the empty list this is 0, so every row is flagged as appended.
    const uint32_t existing = static_cast<uint32_t>(rows_.size());
    AppendRows(std::move(added));
    std::vector<MergeRow> order = CurrentOrder(existing);
    SortOrder(order, existing);

    // The row selected is the one that stood first just before the final sort: the last row
    // appended sat where an empty row sorts (first ascending unless other rows have an empty
    // key, last descending) and the rest were in order.
    const TMyRec* first_other = nullptr;
    // Finds the first row in sorted order that is not the last appended one.
    for (const MergeRow& placed : order) {
        if (placed.row != last_appended) {
            first_other = placed.row;
            break;
        }
    }
    const TMyRec* to_select = first_other;
    // Example: sorting ascending by process, with "a" and "b" already placed and "c" appended
    // last, "c" is selected, because it stood first while still empty. Descending, or when "a" has
    // an empty key, "a" is selected. With no appended row left, the first row is selected.
    if (last_appended != nullptr) {
        const bool ascending = sort_.direction == SortDirection::Ascending;
        const bool other_goes_first =
            first_other != nullptr && (!ascending || HasEmptyKey(*first_other, sort_.column));
        to_select = other_goes_first ? first_other : last_appended;
    }

    // Reorder runs before RowOf, so the row looked up is at its final position.
    Reorder(order);
    if (to_select != nullptr) {
        SelectAndFocus(RowOf(to_select));
    }
    SetCounters(programs.Programs());
}

void ConnectionListModel::RefreshConnectionList() {
    setup_.take_snapshot();
    ProgramCounter programs;
    // Each matcher works over one freshly taken record array.
    RecordMatcher tcp_matcher(*setup_.tcp_records, RowProtocol::Tcp);
    RecordMatcher udp_matcher(*setup_.udp_records, RowProtocol::Udp);

    auto matcher_of = [&](const TMyRec& row) -> RecordMatcher& {
        return row.Protocol == kProtocolTcp ? tcp_matcher : udp_matcher;
    };
    // Rows and records lie all over memory: hashing every row first lets the walk load the
    // records it will need a few rows ahead.
    constexpr std::size_t kLookAhead = 8;
    std::vector<uint64_t> key_hashes(rows_.size());
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (i + kLookAhead < rows_.size()) {
            __builtin_prefetch(rows_[i + kLookAhead].get());
        }
        key_hashes[i] = matcher_of(*rows_[i]).KeyHash(*rows_[i]);
    }

    std::vector<bool> keep(rows_.size(), false);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (i + kLookAhead < rows_.size()) {
            // Prefetches the record that the row eight places ahead will look up, using the hash
            // from the first pass.
            matcher_of(*rows_[i + kLookAhead]).Prefetch(key_hashes[i + kLookAhead]);
        }
        TMyRec& row = *rows_[i];
        if (row.Protocol == kProtocolTcp) {
            // Hidden local rows are never matched, so turning show_local off removes them at this
            // refresh.
            File_Rec* record =
                IsHiddenLocal(row) ? nullptr : tcp_matcher.FindUntaken(row, key_hashes[i]);
            if (record != nullptr) {
                // The mark makes append_unmatched skip this record.
                record->Mark = kMatchedMark;
                std::string state_name = TcpStateName(record->State);
                if (state_name == row.StateText) {
                    row.Remark.clear();
                } else {
                    row.Remark = kStateChangedRemark;
                    row.StateText = std::move(state_name);
                }
                keep[i] = true;
            }
        } else if (File_Rec* record = udp_matcher.FindUntaken(row, key_hashes[i])) {
            record->Mark = kMatchedMark;
            keep[i] = true;
        }
        // Only kept rows count here; new rows are counted when they are appended.
        if (keep[i] && !row.ExePath.empty()) {
            programs.Count(row.ExeName);
        }
    }
    // Rows are removed before dataChanged, so the range below covers only the rows that remain.
    RemoveRows(keep);
    if (!rows_.empty()) {
        // Every remaining row is reported in the columns from state to remark, because any matched
        // row may have had its remark or state rewritten.
        emit dataChanged(index(0, kColumnState),
                         index(static_cast<int>(rows_.size()) - 1, kColumnRemark));
    }

    std::vector<std::unique_ptr<TMyRec>> added;
    auto append_unmatched = [&](const std::vector<File_Rec>& records, RowProtocol protocol) {
        for (const File_Rec& record : records) {
            if (record.Mark == kMatchedMark) {
                continue;
            }
            auto row = std::make_unique<TMyRec>(NewRow(record, protocol, kAddedRemark));
            if (!record.ExePath.empty()) {
                // As in the fill, a hidden row still counts toward the programs.
                programs.Count(row->ExeName);
            }
            if (!IsHiddenLocal(*row)) {
                added.push_back(std::move(row));
            }
        }
    };
    append_unmatched(*setup_.tcp_records, RowProtocol::Tcp);
    append_unmatched(*setup_.udp_records, RowProtocol::Udp);

    // The rows that remain are flagged as existing and the new ones as appended, so MergeOrder
    // places the new ones among equal rows.
    const uint32_t existing = static_cast<uint32_t>(rows_.size());
    AppendRows(std::move(added));
    std::vector<MergeRow> order = CurrentOrder(existing);
    SortOrder(order, existing);
    Reorder(order);

    emit FocusRequested();
    // A selection that survived through persistent indexes is kept; the first row is selected only
    // when nothing is selected.
    if (SelectedRow() < 0 && !rows_.empty()) {
        SelectAndFocus(0);
    }
    SetCounters(programs.Programs());
}

void ConnectionListModel::HeaderClicked(int column) {
    const SortState clicked = ApplyHeaderClick(sort_, column);
    // If the click leaves the sort state as it was, nothing is re-sorted.
    if (clicked == sort_) {
        return;
    }
    sort_ = clicked;
    const uint32_t all = static_cast<uint32_t>(rows_.size());
    // No row is flagged as appended, so equal rows keep their current order.
    std::vector<MergeRow> order = CurrentOrder(all);
    SortOrder(order, all);
    Reorder(order);
}
