// The main window with real snapshots of many sockets held by helper processes.
//
//   build/bench/window_bench          (offscreen; DISPLAY and QT_QPA_PLATFORM=xcb for a real X
//   server)
//
// StartToFirstPaint: the window's creation (settings, icon lists, privilege, first snapshot and
//   fill) until its list has painted once, with LINKSCOPE_BENCH_START_SOCKETS sockets (5,000).
// VisibleRefresh: with LINKSCOPE_BENCH_SOCKETS sockets (20,000), one press of "刷新" on the
//   shown window and the repaint that follows: how long the user-interface thread is blocked.
#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QTreeView>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "child_process.h"
#include "form_linkscope.h"

namespace {

long EnvOr(const char* name, long fallback) {
    const char* value = std::getenv(name);
    return value ? std::strtol(value, nullptr, 10) : fallback;
}

// Holds `sockets` loopback sockets in 50 processes until it goes.
class SocketFleet {
  public:
    explicit SocketFleet(long sockets) {
        const long processes = 50;
        const long pairs = std::max(0L, (sockets / processes - 2) / 2);
        for (long i = 0; i < processes; ++i) {
            holders_.push_back(std::make_unique<SocketHolder>(LINKSCOPE_SOCKET_HOLDER, pairs, 1));
        }
    }

  private:
    std::vector<std::unique_ptr<SocketHolder>> holders_;
};

// Paints are counted on the list's viewport, where the rows are drawn.
class PaintCounter : public QObject {
  public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return false;
    }
};

void WaitForPaint(const PaintCounter& counter, int after) {
    while (counter.paints <= after) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

std::string SettingsFolder() {
    const auto folder = std::filesystem::temp_directory_path() / "linkscope-window-bench";
    std::filesystem::create_directories(folder);
    return folder.string() + "/";
}

void StartToFirstPaint(benchmark::State& state) {
    const SocketFleet fleet(EnvOr("LINKSCOPE_BENCH_START_SOCKETS", 5000));
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        TFormLinkscope form(
            FormLinkscopeSetup{SettingsFolder(), [] { RefreshConnectionTables(); }});
        PaintCounter counter;
        form.findChild<QTreeView*>("VTS")->viewport()->installEventFilter(&counter);
        form.show();
        WaitForPaint(counter, 0);
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        state.counters["rows"] = form.ListModel().rowCount();
    }
}

void VisibleRefresh(benchmark::State& state) {
    const SocketFleet fleet(EnvOr("LINKSCOPE_BENCH_SOCKETS", 20000));
    TFormLinkscope form(FormLinkscopeSetup{SettingsFolder(), [] { RefreshConnectionTables(); }});
    PaintCounter counter;
    form.findChild<QTreeView*>("VTS")->viewport()->installEventFilter(&counter);
    form.show();
    WaitForPaint(counter, 0);
    auto* refresh = form.findChild<QAbstractButton*>("BTNRefresh");
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const int painted = counter.paints;
        refresh->click();
        WaitForPaint(counter, painted);
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
    }
    state.counters["rows"] = form.ListModel().rowCount();
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("DISPLAY") == nullptr) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    benchmark::RegisterBenchmark("StartToFirstPaint", StartToFirstPaint)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    benchmark::RegisterBenchmark("VisibleRefresh", VisibleRefresh)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(10);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
