#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "unique_handle.h"
#include "windows_api.h"

// One argument quoted so that the C runtime of the child splits it out again unchanged.
inline std::string QuoteArgument(const std::string& argument) {
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count as escapes only in front of a quote.
        quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, '\\');
    return quoted + "\"";
}

// The full path of this test executable.
inline std::string ThisExecutablePath() {
    char path[MAX_PATH + 1];
    const DWORD length = ::GetModuleFileNameA(nullptr, path, sizeof path);
    if (length == 0 || length >= sizeof path) {
        throw std::runtime_error("GetModuleFileNameA failed");
    }
    return std::string(path, length);
}

// A program built beside this test executable.
inline std::string SiblingProgramPath(const std::string& file_name) {
    const std::string self = ThisExecutablePath();
    return self.substr(0, self.find_last_of("\\/") + 1) + file_name;
}

// A child process whose standard input and output are pipes to this one. It is ended and
// waited for when the object goes, so no child outlives its test.
class ChildProcess {
  public:
    static constexpr DWORD kEndedByTheTest = 0xDEAD;

    explicit ChildProcess(const std::vector<std::string>& argv) {
        SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
        UniqueHandle child_stdin;
        UniqueHandle child_stdout;
        if (!::CreatePipe(child_stdin.Receive(), stdin_writer_.Receive(), &inheritable, 0) ||
            !::CreatePipe(stdout_reader_.Receive(), child_stdout.Receive(), &inheritable, 0)) {
            throw std::runtime_error("CreatePipe failed");
        }
        // The child must not hold our ends, or it would never see its input close.
        ::SetHandleInformation(stdin_writer_.Get(), HANDLE_FLAG_INHERIT, 0);
        ::SetHandleInformation(stdout_reader_.Get(), HANDLE_FLAG_INHERIT, 0);

        std::string command_line;
        for (const std::string& argument : argv) {
            command_line += (command_line.empty() ? "" : " ") + QuoteArgument(argument);
        }
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = child_stdin.Get();
        startup.hStdOutput = child_stdout.Get();
        startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
        PROCESS_INFORMATION started{};
        if (!::CreateProcessA(argv.at(0).c_str(), command_line.data(), nullptr, nullptr, TRUE, 0,
                              nullptr, nullptr, &startup, &started)) {
            throw std::runtime_error("CreateProcessA failed for " + argv.at(0));
        }
        process_.Reset(started.hProcess);
        ::CloseHandle(started.hThread);
        pid_ = started.dwProcessId;
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() {
        CloseInput();
        ::TerminateProcess(process_.Get(), kEndedByTheTest);
        ::WaitForSingleObject(process_.Get(), INFINITE);
    }

    uint32_t Pid() const { return pid_; }
    HANDLE Process() const { return process_.Get(); }

    // The next line of its output without the line end (the C runtime may write CR LF); empty
    // once its output has ended.
    std::string ReadLine() {
        std::string line;
        char c = 0;
        DWORD got = 0;
        while (::ReadFile(stdout_reader_.Get(), &c, 1, &got, nullptr) && got == 1 && c != '\n') {
            line += c;
        }
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        return line;
    }

    void CloseInput() { stdin_writer_.Reset(); }

    // Waits until it has ended and gives its exit code. The handle stays open, so its PID is
    // not given to another process while this object lives.
    DWORD Wait() {
        ::WaitForSingleObject(process_.Get(), INFINITE);
        DWORD exit_code = 0;
        if (!::GetExitCodeProcess(process_.Get(), &exit_code)) {
            throw std::runtime_error("GetExitCodeProcess failed");
        }
        return exit_code;
    }

  private:
    UniqueHandle stdin_writer_;
    UniqueHandle stdout_reader_;
    UniqueHandle process_;
    uint32_t pid_ = 0;
};
