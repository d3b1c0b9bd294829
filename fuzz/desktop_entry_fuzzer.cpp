// Feeds arbitrary text to the desktop entry parser and the Exec value's program splitter.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "desktop_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto entry = ParseDesktopEntry(text)) {
        const std::string program = ExecProgram(entry->exec);
        // The program is taken out of the value, so it can never be longer than it.
        if (program.size() > entry->exec.size()) {
            std::abort();
        }
    }
    // Any bytes at all may stand in an Exec value, line breaks included once decoded.
    const std::string program = ExecProgram(text);
    if (program.size() > text.size()) {
        std::abort();
    }
    return 0;
}
