// linkscope-dump: takes snapshots of the connection tables and prints the last one, one
// tab-separated line per record, TCP records first, in array order:
//   protocol state LocalAddr LocalPort RemoteAddr RemotePort PID ExeName ExePath Description
//   Company
// Tabs, line breaks and backslashes inside a text are written as \t, \n and \\ so that every
// record stays on one line.
//
//   linkscope-dump [--source=diag|proc] [--repeat=N]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "connection_records.h"
#include "proc_net_table_source.h"
#include "sock_diag_table_source.h"

namespace {

// Defaults select the sock_diag source and a single snapshot; each recognised argument overwrites
// its field.
struct Options {
    bool use_proc_net = false;
    long repeat = 1;
};

[[noreturn]] void Usage(const char* problem) {
    std::fprintf(stderr,
                 "linkscope-dump: %s\nusage: linkscope-dump [--source=diag|proc] [--repeat=N]\n",
                 problem);
    std::exit(2);
}

Options ParseOptions(int argc, char** argv) {
    Options options;
    // Arguments apply in order, so a later one wins: "--source=proc --source=diag" ends with
    // use_proc_net false.
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--source=diag") {
            options.use_proc_net = false;
        } else if (argument == "--source=proc") {
            options.use_proc_net = true;
        } else if (argument.starts_with("--repeat=")) {
            char* end = nullptr;
            // The offset 9 skips the length of "--repeat=". With "--repeat=3x", end stops at 'x'
            // and the value is rejected; with an empty "--repeat=", strtol yields 0 and the range
            // check rejects it.
            options.repeat = std::strtol(argv[i] + 9, &end, 10);
            if (*end != '\0' || options.repeat < 1) {
                Usage("--repeat takes a whole number of at least 1");
            }
        } else {
            Usage(("unknown argument " + std::string(argument)).c_str());
        }
    }
    return options;
}

// Backslash is escaped as well, so a literal backslash followed by t in the data prints as \\t and
// stays distinct from an escaped tab.
void PutEscaped(std::string& out, const std::string& text) {
    for (const char c : text) {
        switch (c) {
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                out += c;
        }
    }
}

// State is printed as a plain number. The nine text fields follow, each escaped and preceded by a
// tab, giving eleven columns per line.
void PutRecord(std::string& out, const char* protocol, const File_Rec& record) {
    out += protocol;
    out += '\t';
    out += std::to_string(record.State);
    for (const std::string* field :
         {&record.LocalAddr, &record.LocalPort, &record.RemoteAddr, &record.RemotePort, &record.PID,
          &record.ExeName, &record.ExePath, &record.Description, &record.Company}) {
        out += '\t';
        PutEscaped(out, *field);
    }
    out += '\n';
}

// True when the table could be read at least in part.
bool Report(const char* table, TableReadStatus status, const std::string& error) {
    // An unreadable table fails the run. A partial one only warns, and its records are still
    // printed.
    if (status == TableReadStatus::Unreadable) {
        std::fprintf(stderr, "linkscope-dump: cannot read the %s table: %s\n", table,
                     error.c_str());
        return false;
    }
    if (status == TableReadStatus::Partial) {
        std::fprintf(stderr, "linkscope-dump: the %s table was read only in part: %s\n", table,
                     error.c_str());
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);
    EnableDebugPrivilege();

    SystemProcessIdentity identity;
    SnapshotReport report;
    // Each pass opens a fresh source and rebuilds the tables, and report is overwritten each time,
    // so only the final pass's status decides the outcome.
    for (long i = 0; i < options.repeat; ++i) {
        const auto tables =
            options.use_proc_net ? OpenProcNetTableSource() : OpenSockDiagTableSource();
        report = BuildConnectionTables(*tables, identity, TcpRecords, UdpRecords);
    }
    const bool tcp_read = Report("TCP", report.tcp_status, report.tcp_error);
    const bool udp_read = Report("UDP", report.udp_status, report.udp_error);
    // Either table being unreadable ends the run with status 1 before any record is written.
    if (!tcp_read || !udp_read) {
        return 1;
    }

    std::string out;
    // 96 bytes per record is only a capacity guess, so longer records still fit.
    out.reserve((TcpRecords.size() + UdpRecords.size()) * 96);
    for (const File_Rec& record : TcpRecords) {
        PutRecord(out, "TCP", record);
    }
    for (const File_Rec& record : UdpRecords) {
        PutRecord(out, "UDP", record);
    }
    // All output goes out in one write. A failing flush turns into exit status 1 so write errors
    // reach the caller.
    std::fwrite(out.data(), 1, out.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
