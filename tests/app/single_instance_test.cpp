/*
 * Tests a single-instance marker, with each case run twice: once with XDG_RUNTIME_DIR set to a
 * fresh temporary folder, and once with it unset. A second process's view comes from the probe
 * helper started through ChildProcess. The probe's first output line is "none\n" or "another\n".
 * The cases cover a mark held here or by a child, and its removal when the marker is destroyed or
 * its process is killed by SIGKILL. They also check that children started later do not keep the
 * mark, that names must match exactly, that another user is not blocked, and that a name too long
 * to mark counts as running alone.
 */
#include "single_instance.h"

#include "child_process.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

namespace {

// Test runs, and the tests within one, may run side by side; each uses names of its own.
std::string UniqueName() {
    // Together with the pid and a random number, the counter keeps names distinct within one run
    // even if the random device repeats a value.
    static int counter = 0;
    return "OrvoLinkscopeTest-" + std::to_string(getpid()) + "-" + std::to_string(++counter) + "-" +
           std::to_string(std::random_device{}());
}

// What a marker of `name` sees in a separate process started now.
std::string ProbeInChild(const std::string& name) {
    ChildProcess probe({LINKSCOPE_SINGLE_INSTANCE_PROBE, name});
    // The line keeps its newline, hence the "\n" in every expectation.
    return probe.ReadLine();
}

// The mark is a lock file where the user has a runtime folder, an abstract socket where not;
// every case runs with both.
class SingleInstanceMarkerTest : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        // Both the value and whether the variable existed are saved, so TearDown can leave an
        // unset variable unset rather than empty.
        saved_ = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
        had_ = std::getenv("XDG_RUNTIME_DIR") != nullptr;
        if (GetParam()) {
            // mkdtemp replaces the XXXXXX in place, so the name must be a writable array.
            char folder[] = "/tmp/linkscope-runtime-XXXXXX";
            ASSERT_NE(mkdtemp(folder), nullptr);
            runtime_ = folder;
            setenv("XDG_RUNTIME_DIR", folder, 1);
        } else {
            unsetenv("XDG_RUNTIME_DIR");
        }
    }
    void TearDown() override {
        had_ ? setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1) : unsetenv("XDG_RUNTIME_DIR");
        if (!runtime_.empty()) {
            // Removes the folder together with anything the marker created in it.
            std::filesystem::remove_all(runtime_);
        }
    }

  private:
    std::string saved_;
    bool had_ = false;
    std::string runtime_;
};

INSTANTIATE_TEST_SUITE_P(Marks, SingleInstanceMarkerTest, ::testing::Bool(), [](const auto& info) {
    // Example test name: Marks/SingleInstanceMarkerTest.FirstHolderSeesNone/AbstractSocket.
    return std::string(info.param ? "RuntimeFolderLock" : "AbstractSocket");
});

TEST_P(SingleInstanceMarkerTest, FirstHolderSeesNone) {
    const SingleInstanceMarker marker(UniqueName());
    EXPECT_FALSE(marker.AnotherInstanceRuns());
}

TEST_P(SingleInstanceMarkerTest, MarkerInAnotherProcessSeesTheHolder) {
    const std::string name = UniqueName();
    const SingleInstanceMarker holder(name);
    ASSERT_FALSE(holder.AnotherInstanceRuns());
    EXPECT_EQ(ProbeInChild(name), "another\n");
    // Asking did not take the mark away from the holder.
    EXPECT_EQ(ProbeInChild(name), "another\n");
}

TEST_P(SingleInstanceMarkerTest, MarkGoesWithTheMarker) {
    const std::string name = UniqueName();
    {
        const SingleInstanceMarker holder(name);
        // The child sees the mark while holder is in scope; leaving the block destroys holder.
        ASSERT_EQ(ProbeInChild(name), "another\n");
    }
    EXPECT_EQ(ProbeInChild(name), "none\n");
    // The temporary marker is built, asked and destroyed within this one statement.
    EXPECT_FALSE(SingleInstanceMarker(name).AnotherInstanceRuns());
}

TEST_P(SingleInstanceMarkerTest, MarkGoesWhenTheHolderIsKilled) {
    const std::string name = UniqueName();
    // With --hold, the child keeps its marker until its input closes, so here it holds the mark
    // until it is killed.
    ChildProcess holder({LINKSCOPE_SINGLE_INSTANCE_PROBE, name, "--hold"});
    ASSERT_EQ(holder.ReadLine(), "none\n");
    EXPECT_TRUE(SingleInstanceMarker(name).AnotherInstanceRuns());

    // SIGKILL runs no destructors, so the mark has to vanish with the process itself.
    ASSERT_EQ(kill(holder.Pid(), SIGKILL), 0);
    const int status = holder.Wait();
    // Checks that the child died from this signal rather than exiting on its own.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    EXPECT_FALSE(SingleInstanceMarker(name).AnotherInstanceRuns());
}

TEST_P(SingleInstanceMarkerTest, ProgramsStartedByTheHolderDoNotKeepTheMark) {
    const std::string name = UniqueName();
    auto holder = std::make_unique<SingleInstanceMarker>(name);
    // The child uses a different name. It only has to be running, having been started while holder
    // existed, at the moment holder is reset.
    ChildProcess started_later({LINKSCOPE_SINGLE_INSTANCE_PROBE, UniqueName(), "--hold"});
    ASSERT_EQ(started_later.ReadLine(), "none\n");

    holder.reset();

    // Had the child inherited the lock file or the socket, the mark would still be seen here.
    EXPECT_FALSE(SingleInstanceMarker(name).AnotherInstanceRuns());
}

TEST_P(SingleInstanceMarkerTest, OtherNamesAreIndependent) {
    const std::string name = UniqueName();
    const SingleInstanceMarker holder(name);
    EXPECT_EQ(ProbeInChild(name + "x"), "none\n");
    // A name one character longer and one a character shorter must both be kept apart from name.
    EXPECT_EQ(ProbeInChild(name.substr(0, name.size() - 1)), "none\n");
}

TEST_P(SingleInstanceMarkerTest, OtherUsersAreNotBlocked) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to start a process as another user";
    }
    const std::string name = UniqueName();
    const SingleInstanceMarker holder(name);
    // The probe takes on uid 65534 before it creates its marker.
    ChildProcess other_user({LINKSCOPE_SINGLE_INSTANCE_PROBE, name, "--uid", "65534"});
    EXPECT_EQ(other_user.ReadLine(), "none\n");
}

TEST_P(SingleInstanceMarkerTest, MarkThatCannotBeSetMeansRunningAlone) {
    // Longer than any socket or file name can be.
    const std::string name = UniqueName() + std::string(300, 'n');
    const SingleInstanceMarker first(name);
    EXPECT_FALSE(first.AnotherInstanceRuns());
    // Neither this process nor a child sees another instance when the mark could not be set.
    EXPECT_EQ(ProbeInChild(name), "none\n");
}

}  // namespace
