#pragma once

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

// A D-Bus session bus of the test's own, with no services that the bus could start on demand,
// set as this process's session bus. Create it before anything in the process connects to the
// session bus, and while the process has one thread; the bus ends with the object, and with the
// process however it ends, so a crashed test never leaves it behind holding the runner's output.
class PrivateSessionBus {
  public:
    PrivateSessionBus() : folder_(MakeFolder()) {
        std::string config = "--config-file=" + (folder_ / "bus.conf").string();
        std::vector<char*> argv = {const_cast<char*>(LINKSCOPE_DBUS_DAEMON), config.data(),
                                   const_cast<char*>("--print-address"),
                                   const_cast<char*>("--nofork"), nullptr};
        int address_pipe[2];
        if (pipe2(address_pipe, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe failed");
        }
        const pid_t parent = getpid();
        daemon_ = fork();
        if (daemon_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent) {
                _exit(127);
            }
            dup2(address_pipe[1], STDOUT_FILENO);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(address_pipe[1]);
        const std::string address = ReadLine(address_pipe[0]);
        close(address_pipe[0]);
        if (daemon_ < 0 || address.empty()) {
            throw std::runtime_error(std::string("cannot start ") + LINKSCOPE_DBUS_DAEMON);
        }
        setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    }
    ~PrivateSessionBus() {
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        if (daemon_ > 0) {
            kill(daemon_, SIGKILL);
            waitpid(daemon_, nullptr, 0);
        }
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

  private:
    static std::filesystem::path MakeFolder() {
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("linkscope-bus-" + std::to_string(getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        // Listens in the test's own folder, lets anyone own any name and knows no services to
        // start on demand, so a missing file manager stays missing.
        std::ofstream(folder / "bus.conf") << "<busconfig>\n"
                                              "  <type>session</type>\n"
                                              "  <listen>unix:dir="
                                           << folder.string()
                                           << "</listen>\n"
                                              "  <auth>EXTERNAL</auth>\n"
                                              "  <policy context=\"default\">\n"
                                              "    <allow send_destination=\"*\"/>\n"
                                              "    <allow receive_sender=\"*\"/>\n"
                                              "    <allow own=\"*\"/>\n"
                                              "  </policy>\n"
                                              "</busconfig>\n";
        return folder;
    }

    // The first line, without its end; empty when the writer ends first.
    static std::string ReadLine(int fd) {
        std::string line;
        char c = 0;
        while (read(fd, &c, 1) == 1 && c != '\n') {
            line += c;
        }
        return c == '\n' ? line : std::string();
    }

    std::filesystem::path folder_;
    pid_t daemon_ = -1;
};
