/*
 * Tests the free helpers behind the row menu commands. These cover the copy block and the
 * clipboard, whether a row has a file, the system-directory match, the existing-file check, PID
 * parsing and the help file path. Most checks are parameterised cases compared against exact
 * expected values. The copy block is compared byte for byte, including its CRLF line ends and
 * separator lines. The file check runs against real files and links created in a temporary folder
 * named after the process ID.
 */
#include "row_commands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

struct CopyCase {
    const char* name;
    TMyRec row;
    std::string expected;
};

// A fully filled TCP row, so every field the copy block prints has a value to show.
TMyRec TcpRow() {
    TMyRec row;
    row.Protocol = "TCP";
    row.StateText = "已建立";
    row.LocalAddr = "192.0.2.10";
    row.LocalPort = "22";
    row.RemoteAddr = "198.51.100.7";
    row.RemotePort = "50514";
    row.PID = "812";
    row.ExeName = "sshd";
    row.ExePath = "/usr/sbin/sshd";
    row.Description = "secure shell (SSH) server";
    row.Company = "Debian";
    row.Remark = "md";
    return row;
}

// A UDP row with non-ASCII names and a space in its path. It has no remote address, port or state,
// so those lines of the block end right after their labels.
TMyRec UdpRow() {
    TMyRec row;
    row.Protocol = "UDP";
    row.LocalAddr = "0.0.0.0";
    row.LocalPort = "5353";
    row.PID = "4321";
    row.ExeName = "媒体 服务";
    row.ExePath = "/opt/媒体/bin/媒体 服务";
    row.Description = "局域网服务发现";
    row.Company = "示例公司";
    row.Remark = "add";
    return row;
}

// Each expected block has fourteen CRLF-ended lines: a separator, ten labelled fields in a fixed
// order, two fixed trailer lines and a closing separator. The Remark field never appears, and the
// empty row keeps every label with nothing after it.
const CopyCase kCopyCases[] = {
    {"Tcp", TcpRow(),
     "―――――――――――――――――――――――\r\n"
     "程序名称:sshd\r\n"
     "程序说明:secure shell (SSH) server\r\n"
     "路径:/usr/sbin/sshd\r\n"
     "PID:812\r\n"
     "网络协议:TCP\r\n"
     "本机地址:192.0.2.10\r\n"
     "本地端口:22\r\n"
     "目标地址:198.51.100.7\r\n"
     "目标端口:50514\r\n"
     "状态:已建立\r\n"
     "生成:OrvoLinkscope\r\n"
     "主页:https://orvolinkscope.org/\r\n"
     "―――――――――――――――――――――――\r\n"},
    {"Udp", UdpRow(),
     "―――――――――――――――――――――――\r\n"
     "程序名称:媒体 服务\r\n"
     "程序说明:局域网服务发现\r\n"
     "路径:/opt/媒体/bin/媒体 服务\r\n"
     "PID:4321\r\n"
     "网络协议:UDP\r\n"
     "本机地址:0.0.0.0\r\n"
     "本地端口:5353\r\n"
     "目标地址:\r\n"
     "目标端口:\r\n"
     "状态:\r\n"
     "生成:OrvoLinkscope\r\n"
     "主页:https://orvolinkscope.org/\r\n"
     "―――――――――――――――――――――――\r\n"},
    {"Empty", TMyRec{},
     "―――――――――――――――――――――――\r\n"
     "程序名称:\r\n"
     "程序说明:\r\n"
     "路径:\r\n"
     "PID:\r\n"
     "网络协议:\r\n"
     "本机地址:\r\n"
     "本地端口:\r\n"
     "目标地址:\r\n"
     "目标端口:\r\n"
     "状态:\r\n"
     "生成:OrvoLinkscope\r\n"
     "主页:https://orvolinkscope.org/\r\n"
     "―――――――――――――――――――――――\r\n"},
};

class CopyBlockTest : public ::testing::TestWithParam<CopyCase> {};

TEST_P(CopyBlockTest, BuildsTheFourteenLinesByteForByte) {
    EXPECT_EQ(BuildCopyBlock(GetParam().row), GetParam().expected);
}

TEST_P(CopyBlockTest, ClipboardHoldsOnlyTheBlockAsPlainText) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The earlier content holds both HTML and plain text. The test can then show that copying
    // replaces the clipboard's contents entirely, not just the text part.
    auto* earlier = new QMimeData;
    earlier->setHtml(QStringLiteral("<b>earlier</b>"));
    earlier->setText(QStringLiteral("earlier"));
    // The clipboard takes ownership of the mime data, so it is not deleted here.
    clipboard->setMimeData(earlier);

    CopyRowToClipboard(GetParam().row);

    const QMimeData* now = clipboard->mimeData();
    ASSERT_NE(now, nullptr);
    EXPECT_FALSE(now->hasHtml());
    EXPECT_EQ(now->text().toStdString(), GetParam().expected);
}

// The name generator labels each instance with its case name: Tcp, Udp or Empty.
INSTANTIATE_TEST_SUITE_P(Rows, CopyBlockTest, ::testing::ValuesIn(kCopyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The expected separator is that three-byte sequence repeated 23 times. The first line must equal
// it, and the block must end with it between two CRLFs.
TEST(CopyBlockTest, SeparatorIsTwentyThreeHorizontalBars) {
    const std::string block = BuildCopyBlock(TcpRow());
    const std::string first_line = block.substr(0, block.find("\r\n"));
    std::string bars;
    for (int i = 0; i < 23; ++i) {
        bars += "\xE2\x80\x95";
    }
    EXPECT_EQ(first_line, bars);
    EXPECT_TRUE(block.ends_with("\r\n" + bars + "\r\n"));
}

TEST(RowHasFileTest, OnlyRowsWithAnExecutablePathHaveAFile) {
    TMyRec row = TcpRow();
    EXPECT_TRUE(RowHasFile(row));
    row.ExePath.clear();
    EXPECT_FALSE(RowHasFile(row));
}

struct SystemDirCase {
    const char* exe_path;
    bool in_system_dir;
};

class SystemDirectoryTest : public ::testing::TestWithParam<SystemDirCase> {};

TEST_P(SystemDirectoryTest, MatchesTheUpperCasedDirectoryAnywhereInThePath) {
    // The directory is given already upper-cased. As the cases show, it matches anywhere in the
    // path after the path's ASCII letters are folded.
    EXPECT_EQ(IsInSystemDirectory(GetParam().exe_path, "/USR/SBIN"), GetParam().in_system_dir);
}

// "/usr/s bin/x" fails because the space breaks the substring, and an empty path never matches.
const SystemDirCase kSystemDirCases[] = {
    {"/usr/sbin/sshd", true},
    {"/USR/SBIN/SSHD", true},
    {"/Usr/sBin/cron", true},
    {"/opt/usr/sbin/tool", true},  // anywhere in the path, not only at its start
    {"/usr/sbin2/tool", true},     // no check that a whole folder name matches
    {"/usr/sbin/中文", true},
    {"/usr/bin/ssh", false},
    {"/usr/lib/systemd/systemd", false},
    {"/usr/s bin/x", false},
    {"", false},
};

INSTANTIATE_TEST_SUITE_P(Paths, SystemDirectoryTest, ::testing::ValuesIn(kSystemDirCases));

TEST(SystemDirectoryTest, FoldsOnlyAsciiLetters) {
    // "é" upper-cased would be "É"; the rule leaves every non-ASCII byte as it is.
    EXPECT_FALSE(IsInSystemDirectory("/opt/café/x", "/OPT/CAFÉ"));
    // Because non-ASCII bytes are not folded, the directory must keep the accented letter in its
    // original bytes to match.
    EXPECT_TRUE(IsInSystemDirectory("/opt/café/x", "/OPT/CAFé"));
}

class ExistingFileTest : public ::testing::Test {
  protected:
    // Builds a fresh folder holding a file, a subfolder, a link to the file and a link to nothing.
    // Removing the folder first clears anything left by an earlier run with the same PID; the
    // destructor removes it again.
    ExistingFileTest()
        : folder_(fs::temp_directory_path() / ("linkscope-commands-" + std::to_string(getpid()))) {
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "folder");
        std::ofstream(folder_ / "file") << "x";
        fs::create_symlink(folder_ / "file", folder_ / "link to file");
        fs::create_symlink(folder_ / "missing", folder_ / "dangling link");
    }
    ~ExistingFileTest() override { fs::remove_all(folder_); }

    std::string At(const char* name) const { return (folder_ / name).string(); }

    fs::path folder_;
};

// Links are followed: a link to a file counts, a dangling link does not. Folders, missing names
// and the empty string all give false.
TEST_F(ExistingFileTest, CountsFilesAndLinksToFilesButNotFolders) {
    EXPECT_TRUE(IsExistingFile(At("file")));
    EXPECT_TRUE(IsExistingFile(At("link to file")));
    EXPECT_FALSE(IsExistingFile(At("folder")));
    EXPECT_FALSE(IsExistingFile(At("missing")));
    EXPECT_FALSE(IsExistingFile(At("dangling link")));
    EXPECT_FALSE(IsExistingFile(""));
}

struct PidCase {
    const char* text;
    std::optional<uint32_t> pid;
};

class ParseRowPidTest : public ::testing::TestWithParam<PidCase> {};

TEST_P(ParseRowPidTest, AcceptsOnlyDecimalDigitsOfAPossibleProcess) {
    EXPECT_EQ(ParseRowPid(GetParam().text), GetParam().pid);
}

// Leading zeros are accepted, so "0042" gives 42, and 2147483647 is the largest value accepted.
// Anything from 2147483648 up gives nullopt, as do 0, a sign, surrounding spaces, letters and the
// empty string.
INSTANTIATE_TEST_SUITE_P(Texts, ParseRowPidTest,
                         ::testing::Values(PidCase{"1", 1}, PidCase{"812", 812},
                                           PidCase{"0042", 42}, PidCase{"2147483647", 2147483647},
                                           PidCase{"2147483648", std::nullopt},
                                           PidCase{"4294967296", std::nullopt},
                                           PidCase{"0", std::nullopt}, PidCase{"", std::nullopt},
                                           PidCase{"-1", std::nullopt}, PidCase{"+5", std::nullopt},
                                           PidCase{" 5", std::nullopt}, PidCase{"5 ", std::nullopt},
                                           PidCase{"12a", std::nullopt}));

TEST(HelpFilePathTest, LiesInTheGivenFolder) {
    // With or without a trailing slash on the folder, exactly one slash separates the folder from
    // the file name.
    EXPECT_EQ(HelpFilePath("/opt/linkscope/"), "/opt/linkscope/LinkscopeHelp.html");
    EXPECT_EQ(HelpFilePath("/opt/linkscope"), "/opt/linkscope/LinkscopeHelp.html");
    // The folder's bytes are kept as they are, whatever their encoding.
    EXPECT_EQ(HelpFilePath("/opt/\xe4\xb8\xad\xd6\xd0/"),
              "/opt/\xe4\xb8\xad\xd6\xd0/LinkscopeHelp.html");
}

}  // namespace
