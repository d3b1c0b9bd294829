// Snapshot figures with many sockets held by many processes, side by side with `ss` in one run.
//
//   build/bench/snapshot_bench [--benchmark_filter=...]
//
// Starts LINKSCOPE_BENCH_PROCESSES socket holders (default 50) with LINKSCOPE_BENCH_SOCKETS
// IPv4 loopback sockets in all (default 20000), then times:
//   OwnerScan          one walk of every /proc/PID/fd link: the floor for any socket -> process map
//   WarmRefresh/...    the 2nd..Nth snapshot of one process, identity lookups included
//   ColdDump/...       one whole run of linkscope-dump
//   ss -tuanp, ss -tuan
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "child_process.h"
#include "connection_records.h"
#include "proc_net_table_source.h"
#include "sock_diag_table_source.h"
#include "socket_owners.h"

namespace {

long EnvOr(const char* name, long fallback) {
    const char* value = std::getenv(name);
    return value ? std::strtol(value, nullptr, 10) : fallback;
}

// Runs a command with its output thrown away.
void RunQuietly(const std::vector<std::string>& argv) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", args[0]);
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    waitpid(pid, &status, 0);
}

void OwnerScan(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(SocketOwners::Scan().Size());
    }
}

template <auto Open>
void WarmRefresh(benchmark::State& state) {
    SystemProcessIdentity identity;
    std::vector<File_Rec> tcp;
    std::vector<File_Rec> udp;
    BuildConnectionTables(*Open(), identity, tcp, udp);  // the cold first snapshot is not counted
    for (auto _ : state) {
        BuildConnectionTables(*Open(), identity, tcp, udp);
    }
    state.counters["records"] = static_cast<double>(tcp.size() + udp.size());
}

// A child's peak memory as wait4 reports it would include this process's own pages (they are
// shared until the child execs), so peak memory is measured from a shell instead (README).
void Command(benchmark::State& state, std::vector<std::string> argv) {
    for (auto _ : state) {
        RunQuietly(argv);
    }
}

std::unique_ptr<ConnectionTableSource> OpenDiag() {
    return OpenSockDiagTableSource();
}
std::unique_ptr<ConnectionTableSource> OpenProc() {
    return OpenProcNetTableSource();
}

}  // namespace

int main(int argc, char** argv) {
    const long processes = EnvOr("LINKSCOPE_BENCH_PROCESSES", 50);
    const long sockets = EnvOr("LINKSCOPE_BENCH_SOCKETS", 20000);
    // Each holder keeps a listener, 2 x pairs TCP ends and one UDP socket.
    const long pairs = (sockets / processes - 2) / 2;
    std::vector<std::unique_ptr<SocketHolder>> holders;
    for (long i = 0; i < processes; ++i) {
        holders.push_back(std::make_unique<SocketHolder>(LINKSCOPE_SOCKET_HOLDER, pairs, 1));
    }
    std::fprintf(stderr, "holding %ld sockets in %ld processes\n", processes * (2 * pairs + 2),
                 processes);

    benchmark::RegisterBenchmark("OwnerScan", OwnerScan)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("WarmRefresh/sock_diag", WarmRefresh<OpenDiag>)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("WarmRefresh/proc_net", WarmRefresh<OpenProc>)
        ->Unit(benchmark::kMillisecond);
    for (const char* source : {"diag", "proc"}) {
        benchmark::RegisterBenchmark(
            (std::string("ColdDump/") + source).c_str(), Command,
            std::vector<std::string>{LINKSCOPE_DUMP, std::string("--source=") + source})
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    for (const char* options : {"-tuanp", "-tuan"}) {
        benchmark::RegisterBenchmark((std::string("ss ") + options).c_str(), Command,
                                     std::vector<std::string>{"ss", options})
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
