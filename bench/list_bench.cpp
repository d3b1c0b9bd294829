// The list model's fill and refresh merge on synthetic snapshots.
//
//   build/bench/list_bench
//
// Refresh/N: N rows merged with a snapshot of N records in which 1% are new, 1% are gone and
// 1% changed their TCP state (merge, sort and counters; the snapshot itself is prepared outside
// the timing). Fill/N: the first fill of an empty list. model_MB: heap held by the model.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <string>
#include <vector>

#include "connection_list.h"

namespace {

// A snapshot in which rows spread over 50 processes, three quarters TCP.
struct SyntheticSnapshot {
    std::vector<File_Rec> tcp;
    std::vector<File_Rec> udp;

    static SyntheticSnapshot Make(int records, int variant) {
        SyntheticSnapshot snapshot;
        for (int i = 0; i < records; ++i) {
            const int process = i % 50;
            File_Rec r;
            r.LocalAddr = i % 7 ? "192.168.1." + std::to_string(10 + i % 3) : "127.0.0.1";
            r.LocalPort = std::to_string(1024 + i);
            r.PID = std::to_string(1000 + process);
            r.ExeName = "program-" + std::to_string(process);
            r.ExePath = "/usr/lib/program-" + std::to_string(process) + "/bin/" + r.ExeName;
            r.Description = "Synthetic program number " + std::to_string(process);
            r.Company = "Maintainer " + std::to_string(process % 9);
            // Every hundredth record differs between the two variants: gone in one, new in the
            // other, or in another state.
            const bool varies = i % 100 == variant;
            if (i % 4 != 3) {
                r.State = (i % 100 == 50 && variant == 1) ? 8 : 5;
                r.RemoteAddr = "10.0." + std::to_string(i % 251) + ".1";
                r.RemotePort = varies ? "9" : std::to_string(443 + i % 3);
                snapshot.tcp.push_back(std::move(r));
            } else {
                if (varies) {
                    r.LocalPort += "0";
                }
                snapshot.udp.push_back(std::move(r));
            }
        }
        return snapshot;
    }
};

std::size_t HeapInUse() {
    return mallinfo2().uordblks;
}

void Refresh(benchmark::State& state) {
    const int records = static_cast<int>(state.range(0));
    const SyntheticSnapshot variants[2] = {SyntheticSnapshot::Make(records, 0),
                                           SyntheticSnapshot::Make(records, 1)};
    std::vector<File_Rec> tcp;
    std::vector<File_Rec> udp;
    int next = 0;
    ConnectionListSetup setup;
    setup.tcp_records = &tcp;
    setup.udp_records = &udp;
    setup.take_snapshot = [] {};  // the arrays are set up before each call, outside the timing
    ConnectionListModel model(std::move(setup));
    tcp = variants[0].tcp;
    udp = variants[0].udp;
    model.FillConnectionList();
    for (auto _ : state) {
        state.PauseTiming();
        next ^= 1;
        tcp = variants[next].tcp;
        udp = variants[next].udp;
        state.ResumeTiming();
        model.RefreshConnectionList();
    }
    state.counters["rows"] = model.rowCount();
}

void Fill(benchmark::State& state) {
    const SyntheticSnapshot snapshot = SyntheticSnapshot::Make(static_cast<int>(state.range(0)), 0);
    std::vector<File_Rec> tcp;
    std::vector<File_Rec> udp;
    double model_bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        tcp = snapshot.tcp;
        udp = snapshot.udp;
        ConnectionListSetup setup;
        setup.tcp_records = &tcp;
        setup.udp_records = &udp;
        setup.take_snapshot = [] {};
        auto model = std::make_unique<ConnectionListModel>(std::move(setup));
        const std::size_t before = HeapInUse();
        state.ResumeTiming();
        model->FillConnectionList();
        state.PauseTiming();
        model_bytes = static_cast<double>(HeapInUse() - before);
        model.reset();
        state.ResumeTiming();
    }
    state.counters["model_MB"] = model_bytes / (1024.0 * 1024.0);
}

}  // namespace

BENCHMARK(Refresh)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(Fill)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
