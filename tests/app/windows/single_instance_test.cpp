#include "single_instance.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <thread>

#include "child_process_windows.h"
#include "unique_handle.h"
#include "windows_api.h"

namespace {

// Test runs, and the tests within one, may run side by side; each uses names of its own.
std::string UniqueName() {
    static int counter = 0;
    return "OrvoLinkscopeTest-" + std::to_string(::GetCurrentProcessId()) + "-" +
           std::to_string(++counter) + "-" + std::to_string(std::random_device{}());
}

std::string ProbePath() {
    return SiblingProgramPath("single_instance_probe.exe");
}

// What a marker of `name` sees in a separate process started now.
std::string ProbeInChild(const std::string& name) {
    ChildProcess probe({ProbePath(), name});
    const std::string seen = probe.ReadLine();
    EXPECT_EQ(probe.Wait(), 0u);
    return seen;
}

TEST(SingleInstanceMarkerTest, FirstHolderSeesNone) {
    const SingleInstanceMarker marker(UniqueName());
    EXPECT_FALSE(marker.AnotherInstanceRuns());
}

TEST(SingleInstanceMarkerTest, MarkerInAnotherProcessSeesTheHolder) {
    const std::string name = UniqueName();
    const SingleInstanceMarker holder(name);
    ASSERT_FALSE(holder.AnotherInstanceRuns());
    EXPECT_EQ(ProbeInChild(name), "another");
    // Asking did not take the mark away from the holder.
    EXPECT_EQ(ProbeInChild(name), "another");
}

TEST(SingleInstanceMarkerTest, HolderInAnotherProcessIsSeenHere) {
    const std::string name = UniqueName();
    ChildProcess holder({ProbePath(), name, "--hold"});
    ASSERT_EQ(holder.ReadLine(), "none");
    const SingleInstanceMarker second(name);
    EXPECT_TRUE(second.AnotherInstanceRuns());
    // A second start that found the mark keeps none of its own, even while it still runs.
    holder.CloseInput();
    ASSERT_EQ(holder.Wait(), 0u);
    EXPECT_FALSE(SingleInstanceMarker(name).AnotherInstanceRuns());
}

TEST(SingleInstanceMarkerTest, MarkGoesWithTheMarker) {
    const std::string name = UniqueName();
    {
        const SingleInstanceMarker holder(name);
        ASSERT_EQ(ProbeInChild(name), "another");
    }
    EXPECT_EQ(ProbeInChild(name), "none");
    EXPECT_FALSE(SingleInstanceMarker(name).AnotherInstanceRuns());
}

TEST(SingleInstanceMarkerTest, MarkGoesWhenTheHolderIsKilled) {
    const std::string name = UniqueName();
    ChildProcess holder({ProbePath(), name, "--hold"});
    ASSERT_EQ(holder.ReadLine(), "none");
    ASSERT_TRUE(SingleInstanceMarker(name).AnotherInstanceRuns());

    ASSERT_TRUE(::TerminateProcess(holder.Process(), 9));
    ASSERT_EQ(holder.Wait(), 9u);

    EXPECT_FALSE(SingleInstanceMarker(name).AnotherInstanceRuns());
}

TEST(SingleInstanceMarkerTest, ProgramsStartedByTheHolderDoNotKeepTheMark) {
    const std::string name = UniqueName();
    auto holder = std::make_unique<SingleInstanceMarker>(name);
    ASSERT_FALSE(holder->AnotherInstanceRuns());
    // Started with every inheritable handle passed on.
    ChildProcess started_later({ProbePath(), UniqueName(), "--hold"});
    ASSERT_EQ(started_later.ReadLine(), "none");

    holder.reset();

    EXPECT_FALSE(SingleInstanceMarker(name).AnotherInstanceRuns());
}

TEST(SingleInstanceMarkerTest, OtherNamesAreIndependent) {
    const std::string name = UniqueName();
    const SingleInstanceMarker holder(name);
    EXPECT_EQ(ProbeInChild(name + "x"), "none");
    EXPECT_EQ(ProbeInChild(name.substr(0, name.size() - 1)), "none");
}

TEST(SingleInstanceMarkerTest, MarkIsTheSessionsMutexOfThePlainName) {
    const std::string name = UniqueName();
    const SingleInstanceMarker holder(name);
    ASSERT_FALSE(holder.AnotherInstanceRuns());
    EXPECT_TRUE(UniqueHandle(::OpenMutexA(SYNCHRONIZE, FALSE, name.c_str())).Valid());
    EXPECT_TRUE(UniqueHandle(::OpenMutexA(SYNCHRONIZE, FALSE, ("Local\\" + name).c_str())).Valid());
}

TEST(SingleInstanceMarkerTest, ProgramsMarkIsNamedOrvoLinkscope) {
    // Another instance of the program may run here: the mutex exists either way.
    const SingleInstanceMarker marker;
    EXPECT_TRUE(UniqueHandle(::OpenMutexA(SYNCHRONIZE, FALSE, "OrvoLinkscope")).Valid());
}

TEST(SingleInstanceMarkerTest, MarkIsNeverOwned) {
    const std::string name = UniqueName();
    const SingleInstanceMarker holder(name);
    const UniqueHandle mutex(::OpenMutexA(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, name.c_str()));
    ASSERT_TRUE(mutex.Valid());
    // Ownership belongs to a thread, so another thread of this process would be kept out too.
    DWORD waited = WAIT_FAILED;
    std::thread([&] {
        waited = ::WaitForSingleObject(mutex.Get(), 0);
        if (waited == WAIT_OBJECT_0) {
            ::ReleaseMutex(mutex.Get());
        }
    }).join();
    EXPECT_EQ(waited, static_cast<DWORD>(WAIT_OBJECT_0));
}

TEST(SingleInstanceMarkerTest, MarkThatCannotBeSetMeansRunningAlone) {
    // An object of another kind holds the name.
    const std::string name = UniqueName();
    const UniqueHandle event(::CreateEventA(nullptr, TRUE, FALSE, name.c_str()));
    ASSERT_TRUE(event.Valid());
    EXPECT_FALSE(SingleInstanceMarker(name).AnotherInstanceRuns());
    EXPECT_EQ(ProbeInChild(name), "none");

    // A namespace that does not exist.
    const std::string unplaceable = "NoSuchNamespace\\" + UniqueName();
    const SingleInstanceMarker first(unplaceable);
    EXPECT_FALSE(first.AnotherInstanceRuns());
    EXPECT_EQ(ProbeInChild(unplaceable), "none");
}

}  // namespace
