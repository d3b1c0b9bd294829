#include "desktop_entry.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

// Readable failures; found by argument-dependent lookup, so it lives beside DesktopEntry.
void PrintTo(const DesktopEntry& entry, std::ostream* out) {
    *out << "{type=" << testing::PrintToString(entry.type)
         << " exec=" << testing::PrintToString(entry.exec)
         << " icon=" << testing::PrintToString(entry.icon) << " hidden=" << entry.hidden
         << " no_display=" << entry.no_display << "}";
}

namespace {

using namespace std::string_literals;

struct ParseCase {
    const char* name;
    std::string text;
    std::optional<DesktopEntry> expected;
};

DesktopEntry Entry(std::string exec, std::string icon, bool hidden = false,
                   bool no_display = false) {
    return {"Application", std::move(exec), std::move(icon), hidden, no_display};
}

TEST(DesktopEntryTest, Parse) {
    const ParseCase cases[] = {
        {"plain entry", "[Desktop Entry]\nType=Application\nExec=/usr/bin/foo %U\nIcon=foo\n",
         Entry("/usr/bin/foo %U", "foo")},
        {"no group", "Type=Application\nExec=foo\nIcon=foo\n", std::nullopt},
        {"empty text", "", std::nullopt},
        {"only another group", "[Desktop Action new]\nExec=foo\n", std::nullopt},
        {"keys outside the group are ignored",
         "Exec=before\n[Desktop Entry]\nType=Application\nExec=inside\nIcon=i\n"
         "[Desktop Action new]\nExec=after\nIcon=after\n",
         Entry("inside", "i")},
        {"a repeated group is ignored",
         "[Desktop Entry]\nType=Application\nExec=first\nIcon=i\n[Desktop Entry]\nExec=second\n",
         Entry("first", "i")},
        {"group may follow others",
         "# made by hand\n[Other]\nIcon=x\n[Desktop Entry]\nType=Application\nExec=e\nIcon=i",
         Entry("e", "i")},
        {"comments, blanks, CRLF and spaces around the equals sign",
         "\r\n# comment\r\n[Desktop Entry]\r\n\r\n  Type = Application\r\n# Icon=no\r\n"
         "Exec =  /bin/x  \r\nIcon\t=\ti\r\n",
         Entry("/bin/x", "i")},
        {"localised keys are not the key",
         "[Desktop Entry]\nType=Application\nIcon[de]=de\nExec=e\nIcon=i\nIcon[fr]=fr\n",
         Entry("e", "i")},
        {"string escapes", R"([Desktop Entry]
Type=Application
Exec=/opt/My\sApp\\run\q\
Icon=a\tb\nc\rd
)",
         Entry("/opt/My App\\run\\q\\", "a\tb\nc\rd")},
        {"booleans", "[Desktop Entry]\nType=Application\nHidden=true\nNoDisplay=1\n",
         Entry("", "", true, true)},
        {"other spellings are false",
         "[Desktop Entry]\nType=Application\nHidden=TRUE\nNoDisplay=yes\n", Entry("", "")},
        {"last repeated key wins",
         "[Desktop Entry]\nType=Application\nIcon=a\nIcon=b\nHidden=true\nHidden=false\n",
         Entry("", "b")},
        {"garbage lines are skipped",
         "[Desktop Entry]\nType=Application\n=nokey\njust words\n[broken\nExec=e\nIcon=i\n",
         Entry("e", "i")},
        {"bytes are kept as they are",
         "[Desktop Entry]\nType=Application\nExec=/usr/bin/\xff\xfe\nIcon=\xe5\x9b\xbe\0x\n"s,
         Entry("/usr/bin/\xff\xfe", "\xe5\x9b\xbe\0x"s)},
        {"other types are reported as they are", "[Desktop Entry]\nType=Link\nIcon=i\n",
         DesktopEntry{"Link", "", "i"}},
    };
    for (const ParseCase& c : cases) {
        EXPECT_EQ(ParseDesktopEntry(c.text), c.expected) << c.name;
    }
}

TEST(DesktopEntryTest, ExecProgram) {
    const struct {
        std::string exec;
        std::string expected;
    } cases[] = {
        {"/usr/bin/foo %U", "/usr/bin/foo"},
        {"foo", "foo"},
        {"  \tfoo --bar", "foo"},
        {"foo\targ", "foo"},
        {R"("/opt/My App/run" --x)", "/opt/My App/run"},
        {R"("/a\"b\\c\$d" x)", "/a\"b\\c$d"},
        {R"("/opt/unterminated)", ""},
        {R"("" x)", ""},
        {"", ""},
        {"   ", ""},
        {"%f /usr/bin/foo", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExecProgram(c.exec), c.expected) << c.exec;
    }
}

}  // namespace
