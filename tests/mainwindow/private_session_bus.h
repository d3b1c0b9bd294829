#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "child_process.h"

// A D-Bus session bus of the test's own, with no services that the bus could start on demand,
// set as this process's session bus. Create it before anything in the process connects to the
// session bus; the bus ends with the object.
class PrivateSessionBus {
  public:
    PrivateSessionBus() : folder_(MakeFolder()), daemon_(DaemonArguments(folder_)) {
        std::string address = daemon_.ReadLine();
        if (!address.empty() && address.back() == '\n') {
            address.pop_back();
        }
        if (address.empty()) {
            throw std::runtime_error("dbus-daemon gave no address");
        }
        setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    }
    ~PrivateSessionBus() {
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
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
                                              "    <allow own=\"*\"/>\n"
                                              "  </policy>\n"
                                              "</busconfig>\n";
        return folder;
    }
    static std::vector<std::string> DaemonArguments(const std::filesystem::path& folder) {
        return {LINKSCOPE_DBUS_DAEMON, "--config-file=" + (folder / "bus.conf").string(),
                "--print-address", "--nofork"};
    }

    std::filesystem::path folder_;
    ChildProcess daemon_;
};
