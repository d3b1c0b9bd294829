/*
 * Tests EndProcessOfRow on Linux against socket_holder children that really run. Each Holder
 * starts the child and waits for its ready line. The tests then call EndProcessOfRow with a
 * matching or mismatching expected path and check two things: the EndResult it returns, and how
 * the child ended. The child is either killed by SIGKILL or exits with status 0 once its input is
 * closed. Expected paths use the canonical form, because that is how the kernel reports a running
 * process's file.
 */
#include "process_terminator.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "child_process.h"

namespace fs = std::filesystem;

namespace {

// The path as the kernel reports it for a running process: links and dots resolved.
std::string HolderPath() {
    return fs::canonical(LINKSCOPE_SOCKET_HOLDER).string();
}

// A socket_holder child that has really started (it ends by itself when its input closes).
class Holder {
  public:
    explicit Holder(const std::string& executable = LINKSCOPE_SOCKET_HOLDER)
        : process_({executable}) {
        // A missing ready line is recorded as a non-fatal failure, so construction still completes
        // and later checks report what follows.
        if (!process_.ReadLine().starts_with("ready")) {
            ADD_FAILURE() << "socket_holder did not start";
        }
    }

    uint32_t Pid() const { return static_cast<uint32_t>(process_.Pid()); }
    ChildProcess& Process() { return process_; }

    // Closes its input and waits: true when it ended on its own, so nothing killed it before.
    bool EndsOnItsOwn() {
        process_.CloseInput();
        const int status = process_.Wait();
        // Only a normal exit with status 0 counts. Death by a signal or a nonzero status gives
        // false.
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    bool WasKilled() {
        const int status = process_.Wait();
        // Passes only when the child was ended by SIGKILL, and not by an exit or some other
        // signal.
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

  private:
    ChildProcess process_;
};

TEST(EndProcessOfRowTest, EndsTheProcessRunningTheExpectedExecutable) {
    Holder holder;
    EXPECT_EQ(EndProcessOfRow(holder.Pid(), HolderPath()), EndResult::Ended);
    EXPECT_TRUE(holder.WasKilled());
}

TEST(EndProcessOfRowTest, EndsAProcessWhoseFileWasDeletedSinceItStarted) {
    const fs::path folder =
        fs::temp_directory_path() / ("linkscope-terminator-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    // Canonicalising the folder first makes the copy's path match the resolved path the kernel
    // reports for it.
    const fs::path copy = fs::canonical(folder) / "socket holder copy";
    fs::copy_file(LINKSCOPE_SOCKET_HOLDER, copy);
    Holder holder(copy.string());
    // The executable file is removed while the copy still runs, yet the call below must still
    // report Ended for its old path.
    fs::remove_all(folder);

    EXPECT_EQ(EndProcessOfRow(holder.Pid(), copy.string()), EndResult::Ended);
    EXPECT_TRUE(holder.WasKilled());
}

class OtherExecutableTest : public ::testing::TestWithParam<std::string> {};

TEST_P(OtherExecutableTest, LeavesTheProcessAlone) {
    Holder holder;
    // "<holder>/" stands for the holder's real path plus a trailing slash. It is built at run time
    // because that path is unknown when the cases are listed. The other cases are another program,
    // an empty path and a path that is only a link.
    const std::string expected = GetParam() == "<holder>/" ? HolderPath() + "/" : GetParam();
    EXPECT_EQ(EndProcessOfRow(holder.Pid(), expected), EndResult::CannotOpen);
    EXPECT_TRUE(holder.EndsOnItsOwn());
}

INSTANTIATE_TEST_SUITE_P(ExpectedPaths, OtherExecutableTest,
                         ::testing::Values("/usr/bin/false", "", "<holder>/", "/proc/self/exe"));

TEST(EndProcessOfRowTest, ExpectedPathDiffersOnlyInCase) {
    Holder holder;
    std::string expected = HolderPath();
    for (char& c : expected) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    // Only ASCII letters are raised, e.g. "/tmp/x" becomes "/TMP/X". A case-sensitive comparison
    // must reject the result.
    EXPECT_EQ(EndProcessOfRow(holder.Pid(), expected), EndResult::CannotOpen);
    EXPECT_TRUE(holder.EndsOnItsOwn());
}

TEST(EndProcessOfRowTest, ProcessThatNoLongerExistsCannotBeOpened) {
    uint32_t pid = 0;
    {
        Holder holder;
        pid = holder.Pid();
        // Once the child has exited and been waited for, its PID no longer names a running holder.
        ASSERT_TRUE(holder.EndsOnItsOwn());
    }
    EXPECT_EQ(EndProcessOfRow(pid, HolderPath()), EndResult::CannotOpen);
}

TEST(EndProcessOfRowTest, ProcessThatHasExitedButIsNotReapedCannotBeOpened) {
    Holder holder;
    holder.Process().CloseInput();
    siginfo_t info{};
    // Waits for the exit but leaves the process unreaped, so its PID still names it.
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(holder.Pid()), &info, WEXITED | WNOWAIT), 0);

    // The process has exited but is still unreaped, so its PID is taken. Even so, the call must
    // refuse it.
    EXPECT_EQ(EndProcessOfRow(holder.Pid(), HolderPath()), EndResult::CannotOpen);
    EXPECT_TRUE(holder.EndsOnItsOwn());
}

class ImpossiblePidTest : public ::testing::TestWithParam<uint32_t> {};

TEST_P(ImpossiblePidTest, IsNeverSignalled) {
    EXPECT_EQ(EndProcessOfRow(GetParam(), HolderPath()), EndResult::CannotOpen);
}

// The values are 0, the largest signed 32-bit value, one past it, and the largest unsigned value.
// Read as a signed 32-bit pid_t, the last two are negative; for example, 4294967295 becomes -1.
INSTANTIATE_TEST_SUITE_P(Pids, ImpossiblePidTest,
                         ::testing::Values(0U, 2147483647U, 2147483648U, 4294967295U));

}  // namespace
