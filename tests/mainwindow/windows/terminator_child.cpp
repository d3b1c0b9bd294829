#include <cstdio>

// Tells its parent that it runs, then waits until its standard input is closed and ends with an
// exit code of its own, which no termination by the program under test gives.
int main() {
    std::puts("started");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 3;
}
