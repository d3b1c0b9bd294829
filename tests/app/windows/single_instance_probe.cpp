// Test helper: single_instance_probe NAME [--hold]
// Creates a marker named NAME and prints "another" or "none". With --hold it keeps the marker
// until its standard input closes.

#include <cstdio>
#include <cstring>

#include "single_instance.h"

int main(int argc, char** argv) {
    const bool hold = argc == 3 && std::strcmp(argv[2], "--hold") == 0;
    if (argc < 2 || (argc == 3 && !hold) || argc > 3) {
        std::fputs("usage: single_instance_probe NAME [--hold]\n", stderr);
        return 2;
    }
    const SingleInstanceMarker marker(argv[1]);
    std::puts(marker.AnotherInstanceRuns() ? "another" : "none");
    std::fflush(stdout);
    if (hold) {
        while (std::getchar() != EOF) {
        }
    }
    return 0;
}
