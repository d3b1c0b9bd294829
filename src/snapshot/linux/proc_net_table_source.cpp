/*
 * Serves the TCP and UDP connection tables by reading the /proc/net text files under a chosen root
 * and parsing them into rows. The first table read triggers one scan of process descriptors into a
 * SocketOwners map, and the parser uses it to fill each row's owning PID. The second read reuses
 * that map, and a second source object scans again. A read's status and error come only from
 * reading the text, so parsed rows are returned even from a Partial read.
 */
#include "proc_net_table_source.h"

#include <cerrno>
#include <cstring>
#include <optional>

#include "proc_dir.h"
#include "proc_net_parser.h"

namespace {

struct TableText {
    std::string text;
    TableReadStatus status = TableReadStatus::Complete;
    std::string error;
};

// Reads a whole /proc/net table. Large reads keep the kernel from walking its socket hash again
// for every page.
TableText ReadTableText(const std::string& path) {
    TableText table;
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.Valid()) {
        table.status = TableReadStatus::Unreadable;
        table.error = path + ": " + std::strerror(errno);
        return table;
    }
    // Each pass grows the string by a chunk, reads into the new tail, then trims the string back
    // to exactly the bytes received; on EINTR the tail is dropped and the read is retried.
    constexpr std::size_t kChunk = 256 * 1024;
    for (;;) {
        const std::size_t used = table.text.size();
        table.text.resize(used + kChunk);
        const ssize_t got = ::read(fd.Get(), table.text.data() + used, kChunk);
        if (got < 0 && errno == EINTR) {
            table.text.resize(used);
            continue;
        }
        // Zero is end of file and leaves the status Complete. A failure before any byte is
        // Unreadable; a failure after some bytes is Partial, and the text is cut back to its last
        // newline, e.g. "a\nb" becomes "a\n".
        if (got <= 0) {
            table.text.resize(used);
            if (got < 0) {
                table.status = used == 0 ? TableReadStatus::Unreadable : TableReadStatus::Partial;
                table.error = path + ": " + std::strerror(errno);
                // A line cut by the failed read could carry a wrong inode: keep whole lines only.
                table.text.resize(
                    table.text.rfind('\n') == std::string::npos ? 0 : table.text.rfind('\n') + 1);
            }
            return table;
        }
        table.text.resize(used + static_cast<std::size_t>(got));
    }
}

class ProcNetTableSource final : public ConnectionTableSource {
  public:
    explicit ProcNetTableSource(std::string proc_root) : proc_root_(std::move(proc_root)) {}

    TableRead<TcpTableRow> ReadTcpTable() override {
        return Read<TcpTableRow>("/net/tcp", ParseProcNetTcp);
    }
    TableRead<UdpTableRow> ReadUdpTable() override {
        return Read<UdpTableRow>("/net/udp", ParseProcNetUdp);
    }

  private:
    template <typename Row, typename Parse>
    TableRead<Row> Read(const char* table_path, Parse parse) {
        const SocketOwners& owners = Owners();
        TableText table = ReadTableText(proc_root_ + table_path);
        TableRead<Row> read;
        read.rows = parse(table.text, owners);
        read.status = table.status;
        read.error = std::move(table.error);
        return read;
    }

    // Built at the first read and shared by the second: one walk of /proc per snapshot.
    const SocketOwners& Owners() {
        if (!owners_) {
            owners_ = SocketOwners::Scan(proc_root_);
        }
        return *owners_;
    }

    std::string proc_root_;
    std::optional<SocketOwners> owners_;
};

}  // namespace

std::unique_ptr<ConnectionTableSource> OpenProcNetTableSource(const std::string& proc_root) {
    return std::make_unique<ProcNetTableSource>(proc_root);
}
