// The list model driven by real snapshots of this machine.
#include <gtest/gtest.h>
#include <unistd.h>

#include "connection_list.h"
#include "loopback.h"

namespace {

int RowOfListener(const ConnectionListModel& model, const std::string& port) {
    for (int row = 0; row < model.rowCount(); ++row) {
        const TMyRec* r = model.Row(row);
        if (r->Protocol == "TCP" && r->LocalAddr == "127.0.0.1" && r->LocalPort == port &&
            r->StateText == "监听") {
            return row;
        }
    }
    return -1;
}

TEST(LiveConnectionList, FollowsSocketsOpenedAndClosedBetweenRefreshes) {
    ConnectionListSetup setup;
    // The snapshot hook re-reads this machine's connection tables, so each refresh sees sockets
    // opened or closed since the one before.
    setup.take_snapshot = [] { RefreshConnectionTables(); };
    ConnectionListModel model(std::move(setup));
    model.FillConnectionList();
    EXPECT_EQ(model.NetCount(), model.rowCount());
    EXPECT_GE(model.SelectedRow(), 0);

    TestSocket listener = TestSocket::Listener();
    const std::string port = listener.LocalPortText();
    model.RefreshConnectionList();
    const int row = RowOfListener(model, port);
    ASSERT_GE(row, 0);
    EXPECT_EQ(model.Row(row)->PID, std::to_string(getpid()));
    // A row first seen in this refresh carries the "add" remark. After a second refresh with the
    // socket unchanged, the remark is empty.
    EXPECT_EQ(model.Row(row)->Remark, "add");
    EXPECT_GE(model.AppCount(), 1);

    model.RefreshConnectionList();
    ASSERT_GE(RowOfListener(model, port), 0);
    EXPECT_EQ(model.Row(RowOfListener(model, port))->Remark, "");

    // The socket is closed before the refresh, so its row must be gone and the counts must still
    // agree.
    listener.Close();
    model.RefreshConnectionList();
    EXPECT_EQ(RowOfListener(model, port), -1);
    EXPECT_EQ(model.NetCount(), model.rowCount());
}

}  // namespace
