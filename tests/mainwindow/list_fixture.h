/*
 * Builds a ConnectionListModel on first use and feeds it from vectors the test fills: the model's
 * take_snapshot copies next_tcp and next_udp into tcp and udp, which the model reads through
 * pointers. Qt's QAbstractItemModelTester checks every change with fatal reporting, and inserted
 * and removed rows are counted. TcpRecord and UdpRecord build records with a default exe path.
 */
#pragma once

#include <QAbstractItemModelTester>
#include <memory>
#include <string>
#include <vector>

#include "connection_list.h"

// A list model over snapshots the test writes, checked throughout by Qt's model tester.
class ListFixture {
  public:
    // next_tcp and next_udp are what the next snapshot will give; tcp and udp hold the current
    // snapshot the model reads.
    std::vector<File_Rec> next_tcp;
    std::vector<File_Rec> next_udp;
    bool show_local = true;
    std::vector<File_Rec> tcp;
    std::vector<File_Rec> udp;
    int rows_inserted = 0;
    int rows_removed = 0;

    // Built on first call so a test can set show_local and the next_ vectors first; the lambdas
    // and pointers capture this, so the fixture must not move once Model() has run.
    ConnectionListModel& Model() {
        if (!model_) {
            ConnectionListSetup setup;
            setup.system_description = "SYSTEM-DESC";
            setup.idle_description = "IDLE-DESC";
            setup.show_local = [this] { return show_local; };
            setup.take_snapshot = [this] {
                tcp = next_tcp;
                udp = next_udp;
            };
            setup.tcp_records = &tcp;
            setup.udp_records = &udp;
            // model_ and tester_ are declared after the vectors, so they are destroyed first, and
            // tester_ goes before the model it watches.
            model_ = std::make_unique<ConnectionListModel>(std::move(setup));
            tester_ = std::make_unique<QAbstractItemModelTester>(
                model_.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
            QObject::connect(model_.get(), &QAbstractItemModel::rowsInserted,
                             [this](const QModelIndex&, int first, int last) {
                                 // first and last are inclusive: rows 2 to 4 add 3.
                                 rows_inserted += last - first + 1;
                             });
            QObject::connect(model_.get(), &QAbstractItemModel::rowsRemoved,
                             [this](const QModelIndex&, int first, int last) {
                                 rows_removed += last - first + 1;
                             });
        }
        return *model_;
    }

    std::vector<std::string> Column(int column) {
        std::vector<std::string> texts;
        for (int row = 0; row < Model().rowCount(); ++row) {
            // Text of one column for each row, top to bottom, through CellText.
            texts.push_back(CellText(*Model().Row(row), column));
        }
        return texts;
    }

    const TMyRec* Selected() { return Model().Row(Model().SelectedRow()); }

  private:
    std::unique_ptr<ConnectionListModel> model_;
    std::unique_ptr<QAbstractItemModelTester> tester_;
};

inline File_Rec TcpRecord(int32_t state, std::string local, std::string local_port,
                          std::string remote, std::string remote_port, std::string pid,
                          std::string exe_name, std::string exe_path = "/usr/bin/app") {
    File_Rec r;
    r.State = state;
    r.LocalAddr = std::move(local);
    r.LocalPort = std::move(local_port);
    r.RemoteAddr = std::move(remote);
    r.RemotePort = std::move(remote_port);
    r.PID = std::move(pid);
    r.ExeName = std::move(exe_name);
    r.ExePath = std::move(exe_path);
    // An empty ExePath gives an empty Description.
    r.Description = r.ExePath.empty() ? "" : "Described";
    return r;
}

inline File_Rec UdpRecord(std::string local, std::string local_port, std::string pid,
                          std::string exe_name, std::string exe_path = "/usr/bin/app") {
    // A UDP record is a TCP record with state 0 and no remote address or port.
    File_Rec r = TcpRecord(0, std::move(local), std::move(local_port), "", "", std::move(pid),
                           std::move(exe_name), std::move(exe_path));
    return r;
}
