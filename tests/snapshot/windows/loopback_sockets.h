#pragma once

#include <winsock2.h>

#include <cstdint>
#include <stdexcept>
#include <utility>

#include "table_rows.h"

// Winsock for the life of a test.
class Winsock {
  public:
    Winsock() {
        WSADATA data;
        if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) {
            throw std::runtime_error("WSAStartup failed");
        }
    }
    Winsock(const Winsock&) = delete;
    Winsock& operator=(const Winsock&) = delete;
    ~Winsock() { ::WSACleanup(); }
};

// A socket on 127.0.0.1, closed when it goes out of scope.
class LoopbackSocket {
  public:
    LoopbackSocket(LoopbackSocket&& other) noexcept
        : socket_(std::exchange(other.socket_, INVALID_SOCKET)) {}
    LoopbackSocket& operator=(LoopbackSocket&&) = delete;
    ~LoopbackSocket() {
        if (socket_ != INVALID_SOCKET) {
            ::closesocket(socket_);
        }
    }

    static LoopbackSocket Bound(int type) {
        LoopbackSocket bound(::socket(AF_INET, type, 0));
        sockaddr_in address = Loopback(0);
        if (::bind(bound.socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            throw std::runtime_error("bind failed");
        }
        return bound;
    }
    static LoopbackSocket Listener() {
        LoopbackSocket listener = Bound(SOCK_STREAM);
        if (::listen(listener.socket_, 4) != 0) {
            throw std::runtime_error("listen failed");
        }
        return listener;
    }
    static LoopbackSocket ConnectedTo(uint16_t port) {
        LoopbackSocket client(::socket(AF_INET, SOCK_STREAM, 0));
        sockaddr_in address = Loopback(port);
        if (::connect(client.socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            throw std::runtime_error("connect failed");
        }
        return client;
    }
    LoopbackSocket Accept() const { return LoopbackSocket(::accept(socket_, nullptr, nullptr)); }

    // Wine keeps a socket inside its server until the program first needs it, and names as a
    // socket's owner the program that holds it; asking for the waiting bytes makes this program
    // hold it. Windows is not affected.
    void HoldInThisProcess() const {
        u_long waiting = 0;
        ::ioctlsocket(socket_, FIONREAD, &waiting);
    }

    uint16_t LocalPort() const {
        sockaddr_in address{};
        int length = sizeof address;
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
        return ntohs(address.sin_port);
    }

  private:
    explicit LoopbackSocket(SOCKET socket) : socket_(socket) {
        if (socket_ == INVALID_SOCKET) {
            throw std::runtime_error("socket call failed");
        }
    }

    static sockaddr_in Loopback(uint16_t port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        return address;
    }

    SOCKET socket_ = INVALID_SOCKET;
};

inline const uint32_t kLoopbackAddr = AddrFieldFromOctets(127, 0, 0, 1);
