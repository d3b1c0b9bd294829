#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

// Real loopback sockets for tests, closed when they go out of scope.
class TestSocket {
  public:
    TestSocket() = default;
    explicit TestSocket(int fd) : fd_(fd) {
        if (fd_ < 0) {
            throw std::runtime_error("socket call failed");
        }
    }
    TestSocket(TestSocket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    // The socket this object already holds is closed before it takes over the other one's fd, and
    // the moved-from object is left holding -1.
    TestSocket& operator=(TestSocket&& other) noexcept {
        Close();
        fd_ = std::exchange(other.fd_, -1);
        return *this;
    }
    ~TestSocket() { Close(); }

    int Fd() const { return fd_; }
    void Close() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    uint16_t LocalPort() const {
        sockaddr_in addr{};
        socklen_t length = sizeof addr;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &length);
        return ntohs(addr.sin_port);
    }
    std::string LocalPortText() const { return std::to_string(LocalPort()); }

    static TestSocket Bound(int type) {
        TestSocket socket(::socket(AF_INET, type | SOCK_CLOEXEC, 0));
        // Port 0 lets the kernel choose a free port, and LocalPort reads the chosen port back.
        sockaddr_in addr = Loopback(0);
        if (::bind(socket.fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            throw std::runtime_error("bind failed");
        }
        return socket;
    }
    static TestSocket Listener() {
        TestSocket socket = Bound(SOCK_STREAM);
        if (::listen(socket.fd_, 16) != 0) {
            throw std::runtime_error("listen failed");
        }
        return socket;
    }
    static TestSocket ConnectTo(uint16_t port) {
        TestSocket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in addr = Loopback(port);
        if (::connect(socket.fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            throw std::runtime_error("connect failed");
        }
        return socket;
    }
    // accept4 blocks until a connection is pending, and it sets close-on-exec on the new socket
    // directly.
    TestSocket Accept() const { return TestSocket(::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC)); }

  private:
    static sockaddr_in Loopback(uint16_t port) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(port);
        return addr;
    }

    int fd_ = -1;
};
