#include "program_counter.h"

namespace {
constexpr std::string_view kMarker = "@$!";
}

void ProgramCounter::Count(const std::string& exe_name) {
    if (!seen_.insert(exe_name).second) {
        return;
    }
    std::string entry(kMarker);
    entry += exe_name;
    if (program_list_.find(entry) == std::string::npos) {
        program_list_ += entry;
    }
}

int ProgramCounter::Programs() const {
    // The marker cannot overlap itself, so counting left to right without overlaps is the same
    // as overwriting each one found before looking for the next.
    int programs = 0;
    for (std::size_t at = program_list_.find(kMarker); at != std::string::npos;
         at = program_list_.find(kMarker, at + kMarker.size())) {
        ++programs;
    }
    return programs;
}
