#pragma once

#include <QAbstractTableModel>
#include <QItemSelectionModel>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "connection_records.h"
#include "connection_rows.h"

// What the list needs from its window and its snapshot.
struct ConnectionListSetup {
    std::string system_description;  // for a row without a path whose process is "System"
    std::string idle_description;    // for any other row without a path
    // The option that shows connections from 127.0.0.1 to 127.0.0.1; asked at every decision.
    std::function<bool()> show_local = [] { return true; };
    // Replaces the two record arrays with a fresh snapshot (RefreshConnectionTables).
    std::function<void()> take_snapshot;
    std::vector<File_Rec>* tcp_records = &TcpRecords;
    std::vector<File_Rec>* udp_records = &UdpRecords;
    // The picture beside a row's process name (column 1), if any.
    std::function<QVariant(const TMyRec&)> process_icon;
};

// The connection list as a Qt item model: one TMyRec per row, the sort state, the selection and
// focused row (in its own selection model, which views share), and the two counters. A refresh
// tells views which rows went and which came and moves rows by a layout change, so a view keeps
// its selection, focus and scroll position across refreshes.
class ConnectionListModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    explicit ConnectionListModel(ConnectionListSetup setup, QObject* parent = nullptr);
    ~ConnectionListModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Fills the empty list from a fresh snapshot, once, when the window is created.
    void FillConnectionList();
    // Merges a fresh snapshot into the rows.
    void RefreshConnectionList();

    // A click on a column header: sets the sort state and re-sorts.
    void HeaderClicked(int column);
    SortState Sort() const { return sort_; }

    const TMyRec* Row(int row) const;
    int RowOf(const TMyRec* record) const;  // -1 when not in the list

    QItemSelectionModel* Selection() const { return selection_.get(); }
    int SelectedRow() const;  // -1 when none
    int FocusedRow() const;   // -1 when none
    void SelectAndFocus(int row);

    int AppCount() const { return app_count_; }
    int NetCount() const { return net_count_; }

  signals:
    void CountersChanged();
    // The refresh gives the list the keyboard focus.
    void FocusRequested();

  private:
    struct MergeRow;

    TMyRec NewRow(const File_Rec& record, RowProtocol protocol, const char* remark) const;
    bool IsHiddenLocal(const TMyRec& row) const;
    void RemoveRows(const std::vector<bool>& keep);
    void AppendRows(std::vector<std::unique_ptr<TMyRec>> added);
    // Rows in list order; those from first_appended on were appended by this fill or refresh.
    std::vector<MergeRow> CurrentOrder(uint32_t first_appended) const;
    // The one sort of a fill or refresh.
    void SortOrder(std::vector<MergeRow>& order, uint32_t first_appended) const;
    // Moves the rows into that order and tells views where each went.
    void Reorder(const std::vector<MergeRow>& order);
    void SetCounters(int app_count);

    ConnectionListSetup setup_;
    std::vector<std::unique_ptr<TMyRec>> rows_;
    std::unique_ptr<QItemSelectionModel> selection_;
    SortState sort_;
    int app_count_ = 0;
    int net_count_ = 0;
};
