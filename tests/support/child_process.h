/*
 * Starts a program through posix_spawn with no shell, connecting its standard input and output to
 * pipes held by the parent. SocketHolder uses it to run a socket_holder child and parse that
 * child's first line of output. Both pipes are created close-on-exec, and the dup2 file actions
 * give the child copies of its ends without that flag, so only stdin and stdout reach the child.
 * When the object goes it closes the child's input, kills the child and reaps it.
 */
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

// A child process started without a shell, whose standard input and output are pipes; it is
// ended and reaped when the object goes.
class ChildProcess {
  public:
    explicit ChildProcess(const std::vector<std::string>& argv) {
        int to_child[2];
        int from_child[2];
        if (pipe2(to_child, O_CLOEXEC) != 0 || pipe2(from_child, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe failed");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, to_child[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, from_child[1], STDOUT_FILENO);
        std::vector<char*> args;
        for (const std::string& arg : argv) {
            args.push_back(const_cast<char*>(arg.c_str()));
        }
        args.push_back(nullptr);
        const int error = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(to_child[0]);
        ::close(from_child[1]);
        stdin_ = to_child[1];
        stdout_ = fdopen(from_child[0], "r");
        if (error != 0) {
            pid_ = -1;
            throw std::runtime_error("cannot start " + argv[0]);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() {
        CloseInput();
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            Wait();
        }
        if (stdout_) {
            fclose(stdout_);
        }
    }

    pid_t Pid() const { return pid_; }
    std::string ReadLine() {
        char line[512];
        // A line longer than 511 characters comes back in pieces. The returned text keeps its
        // newline, and end of output or an error gives an empty string.
        return fgets(line, sizeof line, stdout_) ? std::string(line) : std::string();
    }
    void CloseInput() {
        if (stdin_ >= 0) {
            ::close(stdin_);
            stdin_ = -1;
        }
    }
    int Wait() {
        int status = 0;
        if (pid_ > 0) {
            // pid_ is set to -1 afterwards, so a second Wait returns 0 without waiting. The value
            // returned is the raw waitpid status, not the exit code.
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
        return status;
    }

  private:
    pid_t pid_ = -1;
    int stdin_ = -1;
    FILE* stdout_ = nullptr;
};

// A socket_holder child: "ready <listener port> <first UDP port>" once its sockets are open.
struct SocketHolder {
    explicit SocketHolder(const std::string& executable, int tcp_pairs = 1, int udp = 1)
        : process({executable, "--tcp-pairs", std::to_string(tcp_pairs), "--udp",
                   std::to_string(udp)}) {
        // The first line must have the form "ready <port> <port>"; anything else, including empty
        // output, throws. The process member, already built by then, is destroyed on the throw,
        // which kills and reaps the child.
        if (std::sscanf(process.ReadLine().c_str(), "ready %u %u", &listener_port, &udp_port) !=
            2) {
            throw std::runtime_error("socket_holder did not start");
        }
    }
    ChildProcess process;
    unsigned listener_port = 0;
    unsigned udp_port = 0;
};
