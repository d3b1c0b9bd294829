#pragma once

#include <stdexcept>
#include <string>

#include "unique_handle.h"
#include "windows_api.h"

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
    return file_name.empty() ? std::string()
                             : self.substr(0, self.find_last_of("\\/") + 1) + file_name;
}

inline std::string BaseName(const std::string& path) {
    return path.substr(path.find_last_of("\\/") + 1);
}

// A running copy of one of the small test programs. It reports on its standard output once it
// runs and ends when its standard input is closed; the destructor closes it and waits, so no
// process outlives the test.
class ChildProgram {
  public:
    explicit ChildProgram(const std::string& path) : path_(path) {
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

        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = child_stdin.Get();
        startup.hStdOutput = child_stdout.Get();
        startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
        std::string command_line = "\"" + path + "\"";
        PROCESS_INFORMATION started{};
        if (!::CreateProcessA(path.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                              nullptr, &startup, &started)) {
            throw std::runtime_error("CreateProcessA failed for " + path);
        }
        process_.Reset(started.hProcess);
        ::CloseHandle(started.hThread);
        pid_ = started.dwProcessId;
        child_stdout.Reset();
        WaitUntilStarted();
    }
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;
    ~ChildProgram() {
        stdin_writer_.Reset();
        ::WaitForSingleObject(process_.Get(), INFINITE);
    }

    uint32_t Pid() const { return pid_; }
    const std::string& Path() const { return path_; }

  private:
    // Its first line comes once its modules are loaded, so lookups see a whole process.
    void WaitUntilStarted() {
        char c = 0;
        DWORD got = 0;
        while (::ReadFile(stdout_reader_.Get(), &c, 1, &got, nullptr) && got == 1) {
            if (c == '\n') {
                return;
            }
        }
        throw std::runtime_error("the child program ended before it reported");
    }

    std::string path_;
    UniqueHandle stdin_writer_;
    UniqueHandle stdout_reader_;
    UniqueHandle process_;
    uint32_t pid_ = 0;
};
