#include <cstdio>

// Tells its parent that it runs, then waits until its standard input is closed, so that a test
// can look at it as a running process.
int main() {
    std::puts("started");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
}
