/*
 * Exercises the process-identity helpers: version-resource lookup keys, PID-to-executable-name
 * lookups through a process snapshot, executable path resolution, company and description strings
 * for a file, and raising a named capability. Tests that need a process they control start a
 * socket-holder child, sometimes from a renamed copy in a temporary folder owned by the
 * CopiedExecutable fixture. Capability checks read the process's own sets through libcap and
 * branch on whether CAP_SYS_PTRACE is permitted, so the test passes with or without it.
 */
#include "process_identity.h"

#include <gtest/gtest.h>
#include <sys/capability.h>
#include <unistd.h>

#include <filesystem>

#include "child_process.h"

namespace fs = std::filesystem;

namespace {

TEST(MakeVersionKey, WritesLanguageThenCodePageInUpperCaseHex) {
    struct Case {
        unsigned char translation[4];
        const char* key;
    };
    // The bytes are a little-endian language word then a little-endian code page word, each
    // printed as four hex digits: 04 08 B0 04 gives 0804 and 04B0, so 080404B0.
    const Case cases[] = {
        {{0x04, 0x08, 0xB0, 0x04}, "080404B0"},
        {{0x09, 0x04, 0xE4, 0x04}, "040904E4"},
        {{0xAB, 0xCD, 0xEF, 0x0F}, "CDAB0FEF"},
        {{0x00, 0x00, 0x00, 0x00}, "00000000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MakeVersionKey(c.translation), c.key);
    }
}

TEST(GetProcessExeName, FirstEntryWithThePidWins) {
    // PID 7 appears twice; the lookup must return the earlier entry.
    const ProcessSnapshot snapshot({{4, "System"}, {7, "first.exe"}, {7, "second.exe"}});
    EXPECT_EQ(GetProcessExeName(snapshot, 7), "first.exe");
    EXPECT_EQ(GetProcessExeName(snapshot, 4), "System");
    EXPECT_EQ(GetProcessExeName(snapshot, 8), "");
    EXPECT_EQ(GetProcessExeName(ProcessSnapshot(), 4), "");
    // A default-constructed snapshot counts as not taken and names nothing.
    EXPECT_FALSE(ProcessSnapshot().Taken());
}

TEST(ProcessSnapshotOfThisSystem, ListsThisProcessByItsExecutableName) {
    const ProcessSnapshot snapshot = TakeProcessSnapshot();
    ASSERT_TRUE(snapshot.Taken());
    // Compared with the file name of the resolved /proc/self/exe, so a symlinked path to the test
    // binary does not matter.
    EXPECT_EQ(GetProcessExeName(snapshot, static_cast<uint32_t>(getpid())),
              fs::canonical("/proc/self/exe").filename().string());
    EXPECT_EQ(GetProcessExeName(snapshot, 1).empty(), false);
}

// Copies the socket holder under a new name into a fresh folder, so the test controls both.
class CopiedExecutable : public ::testing::Test {
  protected:
    fs::path Copy(const std::string& name) {
        // One folder per test-process PID keeps concurrent runs of this binary from sharing
        // copies.
        folder_ = fs::temp_directory_path() / ("linkscope-exe-" + std::to_string(getpid()));
        fs::create_directories(folder_);
        const fs::path copy = folder_ / name;
        fs::copy_file(LINKSCOPE_SOCKET_HOLDER, copy, fs::copy_options::overwrite_existing);
        return copy;
    }
    // Removing the whole folder also clears whatever Copy placed there, even after a failed test.
    ~CopiedExecutable() override { fs::remove_all(folder_); }

  private:
    fs::path folder_;
};

// Names longer than the 15 bytes the kernel keeps as a process's short command name must still
// come back whole.
TEST_F(CopiedExecutable, LongExecutableNameIsNeverCutShort) {
    const std::string long_name = "holder-with-a-name-far-longer-than-fifteen-bytes";
    SocketHolder holder(Copy(long_name).string(), 0, 0);
    const ProcessSnapshot snapshot = TakeProcessSnapshot();
    EXPECT_EQ(GetProcessExeName(snapshot, static_cast<uint32_t>(holder.process.Pid())), long_name);
}

TEST_F(CopiedExecutable, PathOfAnExecutableDeletedWhileRunningHasNoDeletedMark) {
    const fs::path copy = Copy("short-lived-holder");
    SocketHolder holder(copy.string(), 0, 0);
    const uint32_t pid = static_cast<uint32_t>(holder.process.Pid());
    EXPECT_EQ(GetProcessFilePath(pid), fs::canonical(copy).string());
    fs::remove(copy);
    // Once the file is gone the kernel marks the running executable's link as deleted; the
    // expected path is the plain one, built with weakly_canonical because canonical fails on a
    // missing file.
    EXPECT_EQ(GetProcessFilePath(pid), fs::weakly_canonical(copy).string());
    // The snapshot name must also stay free of that mark.
    EXPECT_EQ(GetProcessExeName(TakeProcessSnapshot(), pid), "short-lived-holder");
}

TEST(GetProcessFilePath, GivesTheResolvedExecutableOrEmptyText) {
    EXPECT_EQ(GetProcessFilePath(static_cast<uint32_t>(getpid())),
              fs::canonical("/proc/self/exe").string());
    pid_t gone = 0;
    {
        // The holder is destroyed at the end of this inner scope, so its PID names no running
        // process when looked up below.
        SocketHolder holder(LINKSCOPE_SOCKET_HOLDER, 0, 0);
        gone = holder.process.Pid();
    }
    EXPECT_EQ(GetProcessFilePath(static_cast<uint32_t>(gone)), "");
    // Zero and the largest 32-bit value must also give empty text.
    EXPECT_EQ(GetProcessFilePath(0), "");
    EXPECT_EQ(GetProcessFilePath(0xFFFFFFFFu), "");
}

TEST(GetFileVersionStrings, EmptyOrUnknownFileGivesEmptyTexts) {
    // Covers an empty path, a missing file and a test program expected to carry no company or
    // description.
    for (const char* file : {"", "/nonexistent/linkscope/file", LINKSCOPE_SOCKET_HOLDER}) {
        // Both outputs start as "stale" to show the call overwrites them even when it finds
        // nothing.
        std::string company = "stale";
        std::string description = "stale";
        GetFileVersionStrings(file, company, description);
        EXPECT_EQ(company, "") << file;
        EXPECT_EQ(description, "") << file;
    }
}

TEST(GetFileVersionStrings, PackagedExecutableIsDescribedByItsPackage) {
    std::string company;
    std::string description;
    // Resolving /bin/sh first hands the real file path, not a symlink, to the lookup.
    GetFileVersionStrings(fs::canonical("/bin/sh").string(), company, description);
    EXPECT_NE(description, "");
    EXPECT_NE(company, "");
}

// If cap_get_flag fails, value stays CAP_CLEAR and the answer is false.
bool Permitted(cap_value_t capability) {
    const cap_t state = cap_get_proc();
    cap_flag_value_t value = CAP_CLEAR;
    cap_get_flag(state, capability, CAP_PERMITTED, &value);
    cap_free(state);
    return value == CAP_SET;
}

// Takes a fresh capability state on each call, so it sees changes made after the test captured its
// own state.
bool Effective(cap_value_t capability) {
    const cap_t state = cap_get_proc();
    cap_flag_value_t value = CAP_CLEAR;
    cap_get_flag(state, capability, CAP_EFFECTIVE, &value);
    cap_free(state);
    return value == CAP_SET;
}

TEST(Privilege, RaisesWhatIsPermittedAndRefusesTheRest) {
    const cap_t state = cap_get_proc();
    // A null state and an unknown capability name must both be refused.
    EXPECT_FALSE(SetTokenPrivilege(nullptr, "cap_sys_ptrace", true));
    EXPECT_FALSE(SetTokenPrivilege(state, "SeNoSuchPrivilege", true));

    // When permitted, the capability is first dropped from the effective set so
    // EnableDebugPrivilege has something to raise; when not, every attempt to raise it must fail.
    if (Permitted(CAP_SYS_PTRACE)) {
        ASSERT_TRUE(SetTokenPrivilege(state, "cap_sys_ptrace", false));
        EXPECT_FALSE(Effective(CAP_SYS_PTRACE));
        EXPECT_TRUE(EnableDebugPrivilege());
        EXPECT_TRUE(Effective(CAP_SYS_PTRACE));
    } else {
        EXPECT_FALSE(SetTokenPrivilege(state, "cap_sys_ptrace", true));
        EXPECT_FALSE(EnableDebugPrivilege());
    }
    cap_free(state);
}

}  // namespace
