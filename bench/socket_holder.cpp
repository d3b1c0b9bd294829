// Holds IPv4 loopback sockets open until its standard input closes, so tests and benchmarks can
// see sockets owned by another process.
//
//   socket_holder [--tcp-pairs N] [--udp N]
//
// Opens one TCP listener on 127.0.0.1, N connected pairs through it (both ends kept) and N UDP
// sockets bound to 127.0.0.1, then prints "ready <listener port> <first UDP port>" and waits.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "socket_holder: %s: %s\n", what, std::strerror(errno));
    std::exit(1);
}

int BoundLoopbackSocket(int type, uint16_t* port) {
    const int fd = socket(AF_INET, type, 0);
    if (fd < 0) {
        Fail("socket");
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        Fail("bind");
    }
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    *port = ntohs(addr.sin_port);
    return fd;
}

void RaiseDescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

}  // namespace

int main(int argc, char** argv) {
    long tcp_pairs = 0;
    long udp_sockets = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const long value = std::strtol(argv[i + 1], nullptr, 10);
        if (option == "--tcp-pairs") {
            tcp_pairs = value;
        } else if (option == "--udp") {
            udp_sockets = value;
        } else {
            std::fprintf(stderr, "socket_holder: unknown option %s\n", option.c_str());
            return 2;
        }
    }
    RaiseDescriptorLimit();

    uint16_t listener_port = 0;
    const int listener = BoundLoopbackSocket(SOCK_STREAM, &listener_port);
    if (listen(listener, 4096) != 0) {
        Fail("listen");
    }
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    target.sin_port = htons(listener_port);
    for (long i = 0; i < tcp_pairs; ++i) {
        const int client = socket(AF_INET, SOCK_STREAM, 0);
        if (client < 0 || connect(client, reinterpret_cast<sockaddr*>(&target), sizeof target)) {
            Fail("connect");
        }
        if (accept(listener, nullptr, nullptr) < 0) {
            Fail("accept");
        }
    }
    uint16_t first_udp_port = 0;
    for (long i = 0; i < udp_sockets; ++i) {
        uint16_t port = 0;
        BoundLoopbackSocket(SOCK_DGRAM, &port);
        if (i == 0) {
            first_udp_port = port;
        }
    }

    std::printf("ready %u %u\n", listener_port, first_udp_port);
    std::fflush(stdout);
    char buffer[256];
    while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
    return 0;
}
