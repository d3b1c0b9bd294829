// Carries PLinkscope's resource script and nothing else, so a test can read back what the
// script puts into a program.
int main() {
    return 0;
}
