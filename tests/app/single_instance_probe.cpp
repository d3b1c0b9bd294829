// Test helper: single_instance_probe NAME [--hold] [--uid UID]
// Creates a marker named NAME and prints "another" or "none". With --hold it keeps the marker
// until its standard input closes; with --uid (run as root) it becomes that user first.

#include "single_instance.h"

#include <grp.h>
#include <unistd.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: single_instance_probe NAME [--hold] [--uid UID]\n", stderr);
        return 2;
    }
    bool hold = false;
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--hold") {
            hold = true;
        } else if (option == "--uid" && i + 1 < argc) {
            const auto uid = static_cast<uid_t>(std::stoul(argv[++i]));
            if (setgroups(0, nullptr) != 0 || setresgid(uid, uid, uid) != 0 ||
                setresuid(uid, uid, uid) != 0) {
                std::puts("cannot change user");
                return 1;
            }
        } else {
            return 2;
        }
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
