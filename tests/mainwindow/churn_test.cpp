// A thousand refreshes back to back while helper processes start, open and close sockets and
// exit as fast as they can. Nothing may crash or throw, no row may outlive its connection, and
// the descriptors and memory in use afterwards must be those of before.
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <random>
#include <set>
#include <thread>

#include "child_process.h"
#include "connection_list.h"

namespace {

long OpenDescriptors() {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                         std::filesystem::directory_iterator());
}

// Starts and ends socket holders on a thread of its own until told to stop.
class Churn {
  public:
    Churn() : thread_([this] { Run(); }) {}
    ~Churn() { Stop(); }

    void Stop() {
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    int Started() const { return started_; }

  private:
    void Run() {
        std::mt19937 random(42);
        while (!stop_) {
            // Each holder opens its sockets, reports, and ends with its object: a kill and a
            // reap, so its sockets close while the list is being refreshed.
            SocketHolder holder(LINKSCOPE_SOCKET_HOLDER, static_cast<int>(random() % 20),
                                static_cast<int>(random() % 3));
            ++started_;
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
        }
    }

    std::atomic<bool> stop_{false};
    std::atomic<int> started_{0};
    std::thread thread_;
};

std::string KeyOf(const std::string& protocol, const std::string& pid, const std::string& local,
                  const std::string& local_port, const std::string& remote,
                  const std::string& remote_port) {
    return protocol + " " + pid + " " + local + ":" + local_port + " " + remote + ":" + remote_port;
}

TEST(ChurnTest, ThousandRefreshesUnderChurnLeaveNothingBehind) {
    ConnectionListSetup setup;
    setup.take_snapshot = [] { RefreshConnectionTables(); };
    ConnectionListModel model(std::move(setup));
    model.FillConnectionList();
    model.RefreshConnectionList();  // one-time state (package and icon indexes) settles first
    const long descriptors_before = OpenDescriptors();
    const std::size_t heap_before = mallinfo2().uordblks;
    const int rows_before = model.rowCount();

    {
        Churn churn;
        for (int refresh = 0; refresh < 1000; ++refresh) {
            ASSERT_NO_THROW(model.RefreshConnectionList()) << refresh;
            ASSERT_EQ(model.NetCount(), model.rowCount());
        }
        churn.Stop();
        EXPECT_GT(churn.Started(), 10);
    }

    // Every row left after one more refresh is a connection the system still has.
    model.RefreshConnectionList();
    std::set<std::string> live;
    for (const File_Rec& r : TcpRecords) {
        live.insert(KeyOf("TCP", r.PID, r.LocalAddr, r.LocalPort, r.RemoteAddr, r.RemotePort));
    }
    for (const File_Rec& r : UdpRecords) {
        live.insert(KeyOf("UDP", r.PID, r.LocalAddr, r.LocalPort, "", ""));
    }
    for (int row = 0; row < model.rowCount(); ++row) {
        const TMyRec& r = *model.Row(row);
        EXPECT_TRUE(live.count(
            KeyOf(r.Protocol, r.PID, r.LocalAddr, r.LocalPort, r.RemoteAddr, r.RemotePort)))
            << r.Protocol << " " << r.LocalPort << " " << r.PID;
    }

    EXPECT_EQ(OpenDescriptors(), descriptors_before);
    // The rows differ by what the churn left in TIME_WAIT; everything else must be back.
    const long rows_now = model.rowCount();
    const auto heap_now = static_cast<long>(mallinfo2().uordblks);
    const long allowance = 2L * 1024 * 1024 + std::abs(rows_now - rows_before) * 2048L;
    EXPECT_LT(std::abs(heap_now - static_cast<long>(heap_before)), allowance)
        << "heap before " << heap_before << ", after " << heap_now;
}

}  // namespace
