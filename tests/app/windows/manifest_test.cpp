/*
 * Reads back the manifest resources of built programs by loading them as data files and walking
 * their resource tables. The probe built with the resource script must carry exactly one manifest,
 * with ID 1. Its elements must be only the trust block that asks for administrator rights. The
 * single-instance probe, built without the script, must carry none.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "child_process_windows.h"
#include "windows_api.h"

namespace {

// unique_ptr needs an element type, so the pointee of HMODULE is used, with FreeLibrary as the
// deleter.
struct ModuleFreer {
    void operator()(HMODULE module) const { ::FreeLibrary(module); }
};
using UniqueModule = std::unique_ptr<std::remove_pointer_t<HMODULE>, ModuleFreer>;

// Loaded for its resources only: nothing of it runs.
UniqueModule LoadResourcesOf(const std::string& program) {
    // A failed load gives an empty UniqueModule, which each test stops on through ASSERT_TRUE.
    return UniqueModule(::LoadLibraryExA(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
}

// An integer ID arrives packed into the name pointer and is written as "#<id>"; string names are
// copied as they are.
BOOL CALLBACK CollectName(HMODULE, LPCSTR, LPSTR name, LONG_PTR names) {
    reinterpret_cast<std::vector<std::string>*>(names)->push_back(
        IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<ULONG_PTR>(name)) : name);
    // Returning TRUE keeps the enumeration going through every name.
    return TRUE;
}

std::vector<std::string> ManifestNames(HMODULE module) {
    std::vector<std::string> names;
    ::EnumResourceNamesA(module, RT_MANIFEST, CollectName, reinterpret_cast<LONG_PTR>(&names));
    return names;
}

std::string ProgramManifest(HMODULE module) {
    // Only the manifest with ID 1 is read. A failure at any step of the find, load and lock chain
    // gives an empty string.
    const HRSRC found = ::FindResourceA(module, MAKEINTRESOURCEA(1), RT_MANIFEST);
    const HGLOBAL loaded = found ? ::LoadResource(module, found) : nullptr;
    const void* bytes = loaded ? ::LockResource(loaded) : nullptr;
    // SizeofResource bounds the copy, since the resource bytes need not end in a NUL.
    return bytes ? std::string(static_cast<const char*>(bytes), ::SizeofResource(module, found))
                 : std::string();
}

// The names of the elements in the order they open, the XML declaration left out.
std::vector<std::string> OpeningElements(const std::string& xml) {
    std::vector<std::string> elements;
    for (std::size_t at = xml.find('<'); at != std::string::npos; at = xml.find('<', at + 1)) {
        // Skips closing tags and processing instructions such as the XML declaration.
        if (xml.compare(at + 1, 1, "/") == 0 || xml.compare(at + 1, 1, "?") == 0) {
            continue;
        }
        // The name ends at whitespace, a slash or '>'; for example, "<trustInfo xmlns=...>" gives
        // "trustInfo".
        const std::size_t end = xml.find_first_of(" \t\r\n/>", at + 1);
        elements.push_back(xml.substr(at + 1, end - at - 1));
    }
    return elements;
}

TEST(PLinkscopeManifestTest, IsTheProgramsOnlyManifest) {
    const UniqueModule program = LoadResourcesOf(SiblingProgramPath("manifest_probe.exe"));
    ASSERT_TRUE(program);
    EXPECT_EQ(ManifestNames(program.get()), std::vector<std::string>{"#1"});
}

TEST(PLinkscopeManifestTest, HoldsOnlyATrustBlockAskingForAdministratorRights) {
    const UniqueModule program = LoadResourcesOf(SiblingProgramPath("manifest_probe.exe"));
    ASSERT_TRUE(program);
    const std::string manifest = ProgramManifest(program.get());
    ASSERT_FALSE(manifest.empty());
    const std::vector<std::string> expected = {
        "assembly", "trustInfo", "security", "requestedPrivileges", "requestedExecutionLevel",
    };
    EXPECT_EQ(OpeningElements(manifest), expected) << manifest;
    // These are plain text searches, so each attribute must appear with exactly this quoting and
    // spacing.
    EXPECT_NE(manifest.find(R"(level="requireAdministrator")"), std::string::npos);
    EXPECT_NE(manifest.find(R"(uiAccess="false")"), std::string::npos);
    EXPECT_NE(manifest.find(R"(<trustInfo xmlns="urn:schemas-microsoft-com:asm.v3">)"),
              std::string::npos);
}

// What PLinkscopeXP is: a program built without the resource script gets no manifest at all
// from the tool chain, so it runs with the rights of whoever starts it.
TEST(PLinkscopeManifestTest, ProgramsWithoutTheScriptHaveNone) {
    const UniqueModule program = LoadResourcesOf(SiblingProgramPath("single_instance_probe.exe"));
    ASSERT_TRUE(program);
    // Both the list of names and the ID-1 lookup must come up empty.
    EXPECT_TRUE(ManifestNames(program.get()).empty());
    EXPECT_EQ(ProgramManifest(program.get()), "");
}

}  // namespace
