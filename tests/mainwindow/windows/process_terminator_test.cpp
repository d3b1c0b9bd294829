#include "process_terminator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "child_process_windows.h"
#include "process_identity.h"
#include "windows_api.h"

namespace {

constexpr DWORD kEndedOnItsOwn = 3;           // terminator_child's exit code once its input closes
constexpr DWORD kEndedByEndProcessOfRow = 0;  // the exit code the command passes
// Far above the PIDs that Windows and Wine hand out, and still a multiple of four like theirs.
constexpr uint32_t kPidOfNoProcess = 0xFFFFFFF0u;

std::string SwapAsciiCase(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        } else if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

bool EndsWithIgnoringCase(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           ::lstrcmpiA(text.substr(text.size() - end.size()).c_str(), end.c_str()) == 0;
}

// A running child and the path its row would show, read the way the snapshot reads it.
class RunningChild {
  public:
    explicit RunningChild(const std::string& program = "terminator_child.exe")
        : process_({SiblingProgramPath(program)}) {
        if (process_.ReadLine() != "started") {
            ADD_FAILURE() << program << " did not start";
        }
        path_ = GetProcessFilePath(process_.Pid());
        EXPECT_TRUE(EndsWithIgnoringCase(path_, "\\" + program)) << path_;
    }

    uint32_t Pid() const { return process_.Pid(); }
    const std::string& Path() const { return path_; }

    // Its exit code once its input is closed: kEndedOnItsOwn when nothing ended it before.
    DWORD ExitCodeWhenLetGo() {
        process_.CloseInput();
        return process_.Wait();
    }
    // Its exit code, waiting for an end that something else must bring about: only to be
    // asked once that has happened, or it waits for good.
    DWORD ExitCode() { return process_.Wait(); }

  private:
    ChildProcess process_;
    std::string path_;
};

TEST(EndProcessOfRowTest, EndsTheProcessRunningTheExpectedExecutable) {
    RunningChild child;
    ASSERT_FALSE(child.Path().empty());
    ASSERT_EQ(EndProcessOfRow(child.Pid(), child.Path()), EndResult::Ended);
    EXPECT_EQ(child.ExitCode(), kEndedByEndProcessOfRow);
}

TEST(EndProcessOfRowTest, ComparesThePathWithoutRegardToCase) {
    RunningChild child;
    ASSERT_FALSE(child.Path().empty());
    ASSERT_EQ(EndProcessOfRow(child.Pid(), SwapAsciiCase(child.Path())), EndResult::Ended);
    EXPECT_EQ(child.ExitCode(), kEndedByEndProcessOfRow);
}

TEST(EndProcessOfRowTest, LeavesAProcessRunningAnotherExecutable) {
    RunningChild child;
    RunningChild other("terminator_other_child.exe");
    ASSERT_FALSE(child.Path().empty());
    ASSERT_FALSE(other.Path().empty());
    const std::string folder = child.Path().substr(0, child.Path().find_last_of('\\') + 1);
    const std::string rows_paths[] = {
        other.Path(),
        ThisExecutablePath(),
        "C:\\elsewhere\\terminator_child.exe",
        "terminator_child.exe",
        folder,
        child.Path() + "x",
        child.Path() + "\\",
        child.Path().substr(0, child.Path().size() - 1),
        child.Path() + std::string(1, '\0'),
    };
    for (const std::string& path : rows_paths) {
        SCOPED_TRACE(path);
        EXPECT_EQ(EndProcessOfRow(child.Pid(), path), EndResult::CannotOpen);
    }
    EXPECT_EQ(child.ExitCodeWhenLetGo(), kEndedOnItsOwn);
    // The row of the other program still ends its own process.
    ASSERT_EQ(EndProcessOfRow(other.Pid(), other.Path()), EndResult::Ended);
    EXPECT_EQ(other.ExitCode(), kEndedByEndProcessOfRow);
}

TEST(EndProcessOfRowTest, RowWithoutAFileEndsNothing) {
    RunningChild child;
    EXPECT_EQ(EndProcessOfRow(child.Pid(), ""), EndResult::CannotOpen);
    EXPECT_EQ(child.ExitCodeWhenLetGo(), kEndedOnItsOwn);
}

TEST(EndProcessOfRowTest, NeverTheIdleOrTheSystemProcess) {
    const std::string any_path = ThisExecutablePath();
    for (const uint32_t pid : {0u, 4u}) {
        SCOPED_TRACE(pid);
        EXPECT_EQ(EndProcessOfRow(pid, any_path), EndResult::CannotOpen);
        EXPECT_EQ(EndProcessOfRow(pid, ""), EndResult::CannotOpen);
    }
}

TEST(EndProcessOfRowTest, PidWithoutAProcessCannotBeOpened) {
    EXPECT_EQ(EndProcessOfRow(kPidOfNoProcess, ThisExecutablePath()), EndResult::CannotOpen);
}

TEST(EndProcessOfRowTest, ProcessThatHasEndedCannotBeOpened) {
    RunningChild child;
    const std::string path = child.Path();
    ASSERT_FALSE(path.empty());
    // Its handle is still held, so the PID is not handed to another process meanwhile.
    ASSERT_EQ(child.ExitCodeWhenLetGo(), kEndedOnItsOwn);
    EXPECT_EQ(EndProcessOfRow(child.Pid(), path), EndResult::CannotOpen);
    EXPECT_EQ(child.ExitCode(), kEndedOnItsOwn);
}

}  // namespace
