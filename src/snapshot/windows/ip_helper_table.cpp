/*
 * Turns one IP Helper table call into a TableRead. The call stores a table it allocated from the
 * given heap. ReadTable sizes that table from its leading row count and passes exactly that many
 * bytes to a decoder, while HeapTable frees the table on every return. The TCP and UDP readers
 * differ only in the decoder and the row stride they pass. A failing call, or one that leaves the
 * pointer null, becomes an Unreadable read.
 */
#include "ip_helper_table.h"

#include <cstdint>
#include <cstring>
#include <span>

namespace {

// Gives a stored table back to its heap on every way out, the decoding's included.
class HeapTable {
  public:
    // heap_ must be the heap the call allocated from, since the destructor frees the table into
    // it.
    explicit HeapTable(HANDLE heap) : heap_(heap) {}
    HeapTable(const HeapTable&) = delete;
    HeapTable& operator=(const HeapTable&) = delete;
    ~HeapTable() {
        if (table_ != nullptr) {
            ::HeapFree(heap_, 0, table_);
        }
    }

    // Gives the call the slot it writes the table's address into; it frees nothing itself, so it
    // is used once per HeapTable.
    void** Receive() { return &table_; }
    const std::byte* Bytes() const { return static_cast<const std::byte*>(table_); }

  private:
    HANDLE heap_;
    void* table_ = nullptr;
};

template <typename Row>
TableRead<Row> Unreadable(const char* call_name, const std::string& why) {
    TableRead<Row> read;
    read.status = TableReadStatus::Unreadable;
    // The error reads "<call_name>: error <code> (<system text>)", as WindowsErrorText builds it.
    read.error = std::string(call_name) + ": " + why;
    return read;
}

template <typename Row, typename Decode>
TableRead<Row> ReadTable(const char* call_name, HANDLE heap, std::size_t row_stride,
                         const IpHelperTableCall& call, Decode decode) {
    // Declared before the call so the table is freed on each return below, including after decode
    // has copied the rows out.
    HeapTable table(heap);
    const DWORD code = call(table.Receive(), heap);
    if (code != NO_ERROR) {
        return Unreadable<Row>(call_name, WindowsErrorText(code));
    }
    if (table.Bytes() == nullptr) {
        return Unreadable<Row>(call_name, "no table was stored");
    }
    // The table carries no size of its own: its row count tells how far it reaches.
    uint32_t row_count = 0;
    // memcpy reads the count without relying on how the table's address is aligned.
    std::memcpy(&row_count, table.Bytes(), sizeof row_count);
    // Example: 3 rows at a stride of 24 give 4 + 72 = 76 bytes. Widening to size_t first keeps
    // row_count * row_stride from wrapping in 32 bits.
    const std::size_t length = sizeof row_count + std::size_t{row_count} * row_stride;
    TableRead<Row> read;
    read.rows = decode(std::span<const std::byte>(table.Bytes(), length));
    return read;
}

}  // namespace

TableRead<TcpTableRow> ReadIpHelperTcpTable(const char* call_name, HANDLE heap,
                                            std::size_t row_stride, const IpHelperTableCall& call) {
    // The lambda carries row_stride into the decoder, so one ReadTable serves whichever TCP stride
    // the caller passes.
    return ReadTable<TcpTableRow>(call_name, heap, row_stride, call,
                                  [row_stride](std::span<const std::byte> bytes) {
                                      return DecodeTcpTable(bytes, row_stride);
                                  });
}

TableRead<UdpTableRow> ReadIpHelperUdpTable(const char* call_name, HANDLE heap,
                                            const IpHelperTableCall& call) {
    return ReadTable<UdpTableRow>(call_name, heap, kUdpRowStride, call, DecodeUdpTable);
}

std::string WindowsErrorText(DWORD code) {
    std::string text = "error " + std::to_string(code);
    char message[512];
    DWORD length = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                    nullptr, code, 0, message, sizeof message, nullptr);
    // The system's texts end in a line break and often a full stop.
    while (length > 0 && std::strchr("\r\n .", message[length - 1]) != nullptr) {
        // Example: "Access is denied.\r\n" is cut back to "Access is denied".
        --length;
    }
    // A zero length from FormatMessageA, or one trimmed away, leaves only "error <code>".
    if (length > 0) {
        text += " (" + std::string(message, length) + ")";
    }
    return text;
}
