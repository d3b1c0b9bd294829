/*
 * Tests the process-identity helpers against real processes: the test process itself, a child
 * started from a program built beside it, and PIDs that name no process or one that cannot be
 * opened. Tables of cases run under SCOPED_TRACE, so a failure names its case. The privilege tests
 * open this process's token and check each change through TokenHasEnabled, which reads the token
 * directly instead of going through the code under test. The privilege steps run in order on one
 * token, so each step starts from the state the one before it left.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_program.h"
#include "process_identity.h"
#include "unique_handle.h"
#include "windows_api.h"

namespace {

// Far above the PIDs that Windows and Wine hand out, and still a multiple of four like theirs.
constexpr uint32_t kPidOfNoProcess = 0xFFFFFFF0u;

// Windows file names ignore letter case, so two spellings of one path that differ only in case
// count as the same.
bool SamePath(const std::string& a, const std::string& b) {
    return ::lstrcmpiA(a.c_str(), b.c_str()) == 0;
}

class RunningPrograms : public ::testing::Test {
  protected:
    // Each TEST_F of the fixture gets its own instance of this member, so every test has the
    // sibling program to look at.
    ChildProgram child{SiblingProgramPath("versioned_program.exe")};
};

TEST_F(RunningPrograms, ProcessSnapshotNamesThisProcessAndTheChildByTheirExecutables) {
    const ProcessSnapshot snapshot = TakeProcessSnapshot();
    ASSERT_TRUE(snapshot.Taken());
    EXPECT_EQ(GetProcessExeName(snapshot, ::GetCurrentProcessId()), BaseName(ThisExecutablePath()));
    EXPECT_EQ(GetProcessExeName(snapshot, child.Pid()), "versioned_program.exe");
    // A PID that no process holds must give an empty name, not a failure.
    EXPECT_EQ(GetProcessExeName(snapshot, kPidOfNoProcess), "");
}

TEST_F(RunningPrograms, ProcessFilePathIsTheFirstModuleOrEmpty) {
    struct Case {
        const char* what;
        uint32_t pid;
        std::string path;
    };
    // Expected paths come from this executable's module path and from the child's own path, and
    // they are compared through SamePath so that letter case does not matter.
    const Case cases[] = {
        {"this process", ::GetCurrentProcessId(), ThisExecutablePath()},
        {"the child", child.Pid(), child.Path()},
        {"no process", kPidOfNoProcess, ""},
        {"the idle process, which cannot be opened", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = GetProcessFilePath(c.pid);
        EXPECT_TRUE(SamePath(path, c.path)) << path << " is not " << c.path;
    }
}

TEST(GetFileVersionStrings, ReadsTheFirstTranslationOnly) {
    struct Case {
        std::string program;
        std::string description;
        std::string company;
    };
    // Each program carries different version resources. Description and company are expected only
    // when they sit under the first translation, and a missing file or an empty name must give two
    // empty strings.
    const Case cases[] = {
        {"versioned_program.exe", "Versioned test program", "Orvo Test Works"},
        {"unversioned_program.exe", "", ""},
        // Its strings exist, but only under the second translation.
        {"first_translation_missing_program.exe", "", ""},
        {"company_only_program.exe", "", ""},
        {"description_only_program.exe", "Described test program", ""},
        {"no_such_program.exe", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        // Both outputs start as "stale" so that each case proves GetFileVersionStrings overwrites
        // or clears them on every path, the failing ones included.
        std::string company = "stale";
        std::string description = "stale";
        GetFileVersionStrings(SiblingProgramPath(c.program), company, description);
        EXPECT_EQ(description, c.description);
        EXPECT_EQ(company, c.company);
    }
}

TEST(SystemProgramsDirectory, IsTheFolderOfTheSystemLibraries) {
    const std::string folder = SystemProgramsDirectory();
    ASSERT_FALSE(folder.empty());
    // kernel32.dll must exist in the folder and be a file, not a directory.
    const DWORD attributes = ::GetFileAttributesA((folder + "\\kernel32.dll").c_str());
    EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES) << folder;
    EXPECT_EQ(attributes & FILE_ATTRIBUTE_DIRECTORY, 0u) << folder;
}

// Whether the privilege is enabled on this process's token, read back independently.
bool TokenHasEnabled(const char* privilege_name) {
    UniqueHandle token;
    LUID luid{};
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.Receive()) ||
        !::LookupPrivilegeValueA(nullptr, privilege_name, &luid)) {
        return false;
    }
    DWORD size = 0;
    ::GetTokenInformation(token.Get(), TokenPrivileges, nullptr, 0, &size);
    std::vector<std::byte> buffer(size);
    if (!::GetTokenInformation(token.Get(), TokenPrivileges, buffer.data(), size, &size)) {
        return false;
    }
    const auto* privileges = reinterpret_cast<const TOKEN_PRIVILEGES*>(buffer.data());
    // The token's privilege list is searched for the LUID. A privilege that the token does not
    // list counts as not enabled.
    for (DWORD i = 0; i < privileges->PrivilegeCount; ++i) {
        const LUID_AND_ATTRIBUTES& entry = privileges->Privileges[i];
        if (entry.Luid.LowPart == luid.LowPart && entry.Luid.HighPart == luid.HighPart) {
            return (entry.Attributes & SE_PRIVILEGE_ENABLED) != 0;
        }
    }
    return false;
}

TEST(SetTokenPrivilege, SetsAndClearsAHeldPrivilegeAndRefusesTheOthers) {
    UniqueHandle token;
    ASSERT_TRUE(
        ::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, token.Receive()));
    struct Step {
        const char* name;
        bool enable;
        bool result;
        bool enabled_after;
    };
    // The steps run in order against one token: enable and then disable a held privilege, try an
    // unknown name, try a privilege the token does not hold, and finally enable the held one
    // again, leaving SeDebugPrivilege enabled on this process's token.
    const Step steps[] = {
        {"SeDebugPrivilege", true, true, true},
        {"SeDebugPrivilege", false, true, false},
        {"SeNoSuchPrivilege", true, false, false},
        // Held by no ordinary token, administrators' included: the call succeeds but sets
        // nothing.
        {"SeCreateTokenPrivilege", true, false, false},
        {"SeDebugPrivilege", true, true, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.name) + (step.enable ? " on" : " off"));
        EXPECT_EQ(SetTokenPrivilege(token.Get(), step.name, step.enable), step.result);
        EXPECT_EQ(TokenHasEnabled(step.name), step.enabled_after);
    }
}

TEST(EnableDebugPrivilege, ReportsWhatTheTokenThenHolds) {
    const bool reported = EnableDebugPrivilege();
    // The reported result is compared with the token's actual state, so the test holds whether or
    // not the privilege could be enabled.
    EXPECT_EQ(reported, TokenHasEnabled("SeDebugPrivilege"));
}

}  // namespace
