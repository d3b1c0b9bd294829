/*
 * Tests how IP Helper TCP and UDP tables are read through an injected entry point. FakeCall builds
 * an entry point that allocates the given words from the heap it receives, stores the pointer only
 * when a table is given, and returns a chosen code. Each test supplies a PrivateHeap and checks
 * three things: the reader passed that heap to the call, the rows were decoded, and no block is
 * left in use, which is counted by walking the heap. Failure cases also check the Unreadable
 * status, the empty rows and the start of the error text.
 */
#include "ip_helper_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

// A heap of the test's own, so that what a read leaves allocated can be counted.
class PrivateHeap {
  public:
    // The heap is created with no flags and can grow. If creation fails the constructor throws, so
    // no test runs against a null heap.
    PrivateHeap() : heap_(::HeapCreate(0, 0, 0)) {
        if (heap_ == nullptr) {
            throw std::runtime_error("HeapCreate failed");
        }
    }
    PrivateHeap(const PrivateHeap&) = delete;
    PrivateHeap& operator=(const PrivateHeap&) = delete;
    // Destroying the heap releases every block in it, so anything left over from one case does not
    // carry into the next.
    ~PrivateHeap() { ::HeapDestroy(heap_); }

    HANDLE Get() const { return heap_; }
    int BlocksInUse() const {
        int in_use = 0;
        PROCESS_HEAP_ENTRY entry{};
        // HeapWalk, started from a zeroed entry, visits each entry of the heap in turn. Only the
        // entries marked busy are counted as blocks in use.
        while (::HeapWalk(heap_, &entry)) {
            if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0) {
                ++in_use;
            }
        }
        return in_use;
    }

  private:
    HANDLE heap_;
};

// The words of a raw table: the row count, then the rows.
std::vector<uint32_t> TableWords(uint32_t row_count, std::size_t row_words, uint32_t first_word) {
    // Word 0 is the row count, followed by row_count * row_words words numbered on from
    // first_word. For example, TableWords(2, 3, 100) gives {2, 100, 101, 102, 103, 104, 105}.
    std::vector<uint32_t> words{row_count};
    for (std::size_t i = 0; i < row_count * row_words; ++i) {
        words.push_back(first_word + static_cast<uint32_t>(i));
    }
    return words;
}

// An entry point that allocates the given table from the heap it is passed, stores it when
// asked to, and returns the given code.
IpHelperTableCall FakeCall(std::optional<std::vector<uint32_t>> table, DWORD code,
                           HANDLE* heap_seen) {
    // The table is captured by value, so the entry point keeps its own copy. heap_seen is written
    // on every call, and when table is empty *stored is left untouched.
    return [table, code, heap_seen](void** stored, HANDLE heap) {
        *heap_seen = heap;
        if (table) {
            const std::size_t bytes = table->size() * sizeof(uint32_t);
            void* memory = ::HeapAlloc(heap, 0, bytes);
            std::memcpy(memory, table->data(), bytes);
            *stored = memory;
        }
        return code;
    };
}

TEST(ReadIpHelperTcpTable, DecodesTheRowsTheCountNamesAndFreesTheTable) {
    struct Case {
        std::size_t stride;
        uint32_t row_count;
    };
    for (const Case c : {Case{kTcpRowStrideWithExtraField, 2}, Case{kTcpRowStride, 3},
                         Case{kTcpRowStrideWithExtraField, 0}}) {
        SCOPED_TRACE(c.stride);
        PrivateHeap heap;
        HANDLE heap_seen = nullptr;
        // Each word is 4 bytes, so a stride in bytes divided by 4 gives the number of words per
        // row.
        const std::vector<uint32_t> words = TableWords(c.row_count, c.stride / 4, 100);
        const TableRead<TcpTableRow> read = ReadIpHelperTcpTable(
            "FakeTcpCall", heap.Get(), c.stride, FakeCall(words, NO_ERROR, &heap_seen));

        EXPECT_EQ(heap_seen, heap.Get());
        EXPECT_EQ(read.status, TableReadStatus::Complete);
        EXPECT_EQ(read.error, "");
        const auto* bytes = reinterpret_cast<const std::byte*>(words.data());
        // The expected rows come from DecodeTcpTable over the same bytes. This checks that reading
        // matches direct decoding, not any particular field values, and the zero-row case checks
        // that an empty table still reads as Complete.
        EXPECT_EQ(read.rows, DecodeTcpTable({bytes, words.size() * 4}, c.stride));
        EXPECT_EQ(read.rows.size(), c.row_count);
        // The reader must have freed the table that the call allocated in this heap.
        EXPECT_EQ(heap.BlocksInUse(), 0);
    }
}

TEST(ReadIpHelperUdpTable, DecodesTheRowsAndFreesTheTable) {
    PrivateHeap heap;
    HANDLE heap_seen = nullptr;
    const std::vector<uint32_t> words{
        2,          AddrFieldFromOctets(127, 0, 0, 1), PortFieldFromHost(53),
        4242,       AddrFieldFromOctets(0, 0, 0, 0),   PortFieldFromHost(65535),
        0x80000000u};
    const TableRead<UdpTableRow> read =
        ReadIpHelperUdpTable("FakeUdpCall", heap.Get(), FakeCall(words, NO_ERROR, &heap_seen));

    EXPECT_EQ(read.status, TableReadStatus::Complete);
    EXPECT_EQ(read.rows,
              (std::vector<UdpTableRow>{
                  {AddrFieldFromOctets(127, 0, 0, 1), PortFieldFromHost(53), 4242},
                  {AddrFieldFromOctets(0, 0, 0, 0), PortFieldFromHost(65535), 0x80000000u}}));
    EXPECT_EQ(heap.BlocksInUse(), 0);
}

TEST(ReadIpHelperTcpTable, FailedCallIsUnreadableWithTheCodeAndLeavesNothingAllocated) {
    struct Case {
        const char* what;
        std::optional<std::vector<uint32_t>> table;
        DWORD code;
        const char* error_start;
    };
    // The error text begins with the entry point's name followed by the decimal code
    // (ERROR_NOT_SUPPORTED is 50, ERROR_NOT_ENOUGH_MEMORY is 8). In the second case a table was
    // stored even though the call failed, so the reader must free it as well. In the third case
    // NO_ERROR with nothing stored still counts as unreadable.
    const Case cases[] = {
        {"failure", std::nullopt, ERROR_NOT_SUPPORTED, "FakeTcpCall: error 50"},
        {"failure that still stored a table", TableWords(1, 6, 1), ERROR_NOT_ENOUGH_MEMORY,
         "FakeTcpCall: error 8"},
        {"success without a table", std::nullopt, NO_ERROR, "FakeTcpCall: no table"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PrivateHeap heap;
        HANDLE heap_seen = nullptr;
        const TableRead<TcpTableRow> read = ReadIpHelperTcpTable(
            "FakeTcpCall", heap.Get(), kTcpRowStride, FakeCall(c.table, c.code, &heap_seen));

        EXPECT_EQ(read.status, TableReadStatus::Unreadable);
        EXPECT_TRUE(read.rows.empty());
        // rfind(prefix, 0) == 0 is a starts-with check, because the rest of the error text is
        // system wording.
        EXPECT_EQ(read.error.rfind(c.error_start, 0), 0u) << read.error;
        EXPECT_EQ(heap.BlocksInUse(), 0);
    }
}

TEST(WindowsErrorText, GivesTheCodeAndTheSystemText) {
    const std::string text = WindowsErrorText(ERROR_ACCESS_DENIED);
    // ERROR_ACCESS_DENIED is 5. The text must be "error 5 (" followed by the system message and
    // ")", all on one line, so the line end that system messages carry must be removed.
    EXPECT_EQ(text.rfind("error 5 (", 0), 0u) << text;
    EXPECT_EQ(text.back(), ')');
    EXPECT_EQ(text.find('\n'), std::string::npos);
}

}  // namespace
