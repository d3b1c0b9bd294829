/*
 * Tests the file-manager commands against the stub process on the private session bus, with the
 * fixture sending file, https and mailto openings to a recorder instead of the desktop. RunToEnd
 * starts a command and waits on an event loop for its done callback. FileManager starts the stub
 * and reads its "ready" line, then reads one printed line per call. When it is destroyed it closes
 * the stub's input and waits for "released", so the next test finds the bus name free. Each test
 * compares the callback's result, the line the stub printed and the recorded URLs.
 */
#include "file_manager.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"

namespace {

// Records what the desktop would have been asked to open, in place of opening it.
class OpenedUrls : public QObject {
    Q_OBJECT

  public:
    std::vector<std::string> urls;

  public slots:
    // Stored in encoded form so that expectations are percent-encoded strings, for example a space
    // written as %20; QDesktopServices calls this slot by its name "Open".
    void Open(const QUrl& url) { urls.push_back(url.toEncoded().toStdString()); }
};

// The stand-in file manager, holding the bus name from start to end of one test.
class FileManager {
  public:
    explicit FileManager(bool fail = false)
        : process_(fail ? std::vector<std::string>{LINKSCOPE_FILE_MANAGER_STUB, "--fail"}
                        : std::vector<std::string>{LINKSCOPE_FILE_MANAGER_STUB}) {
        // Blocks on the stub's first line; anything other than "ready\n" records a failure without
        // ending the test.
        if (process_.ReadLine() != "ready\n") {
            ADD_FAILURE() << "the file manager stub did not start";
        }
    }
    ~FileManager() {
        // Closing the stub's input makes it give up the bus name, and waiting for "released"
        // ensures the name has no owner before the next test, which may need none.
        process_.CloseInput();
        if (process_.ReadLine() != "released\n") {
            ADD_FAILURE() << "the file manager stub did not give its name back";
        }
    }

    // The stub prints each call before answering it, so the line for a call is already readable
    // once the command's callback has run.
    std::string NextCall() {
        std::string line = process_.ReadLine();
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
        }
        return line;
    }

  private:
    ChildProcess process_;
};

using FileManagerCommand = void (*)(const std::string&, FileManagerDone);

// Runs a command and the event loop until the command reports how it ended. The loop's limit
// only keeps a broken command from hanging the test run; no test depends on it.
std::optional<bool> RunToEnd(FileManagerCommand command, const std::string& path) {
    struct State {
        std::optional<bool> answered;
        QEventLoop loop;
    };
    // Held by shared_ptr so a callback that arrives after RunToEnd has returned, as after the time
    // limit, still writes into live state.
    auto state = std::make_shared<State>();
    command(path, [state](bool answered) {
        state->answered = answered;
        state->loop.quit();
    });
    // The callback may already have run inside command(); the loop is entered only when it has
    // not.
    if (!state->answered) {
        QTimer::singleShot(60000, &state->loop, &QEventLoop::quit);
        state->loop.exec();
    }
    // Empty only when the time limit ended the loop before the callback came.
    return state->answered;
}

class FileManagerTest : public ::testing::Test {
  protected:
    FileManagerTest() {
        // Every scheme the commands may open goes to opened_.Open, so nothing reaches the real
        // desktop and each opening is recorded.
        for (const char* scheme : {"file", "https", "mailto"}) {
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &opened_, "Open");
        }
    }
    ~FileManagerTest() override {
        // Handlers are removed so the destroyed recorder is not left registered for later tests.
        for (const char* scheme : {"file", "https", "mailto"}) {
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        }
    }

    OpenedUrls opened_;
};

struct PathCase {
    std::string path;
    std::string file_uri;
    std::string folder_uri;
};

const std::vector<PathCase> kPaths = {
    {"/usr/bin/ssh", "file:///usr/bin/ssh", "file:///usr/bin"},
    {"/opt/My Tools/run tool", "file:///opt/My%20Tools/run%20tool", "file:///opt/My%20Tools"},
    {"/home/用户/中文 程序/app",
     "file:///home/%E7%94%A8%E6%88%B7/%E4%B8%AD%E6%96%87%20%E7%A8%8B%E5%BA%8F/app",
     "file:///home/%E7%94%A8%E6%88%B7/%E4%B8%AD%E6%96%87%20%E7%A8%8B%E5%BA%8F"},
    {"/tmp/odd/a#b?c%d+e", "file:///tmp/odd/a%23b%3Fc%25d%2Be", "file:///tmp/odd"},
    {"/tmp/not utf-8/\xFF\xFE", "file:///tmp/not%20utf-8/%FF%FE", "file:///tmp/not%20utf-8"},
    {"/init", "file:///init", "file:///"},
};

struct CommandCase {
    const char* method;
    FileManagerCommand command;
};

// Both commands must behave alike and differ only in the D-Bus method the stub reports.
const CommandCase kCommands[] = {
    {"ShowItems", &ShowFileInFileManager},
    {"ShowItemProperties", &ShowFileProperties},
};

// One stub gets all twelve calls; each must succeed and print the method, signature "ass", the
// file URI alone and an empty startup id.
TEST_F(FileManagerTest, FileManagerGetsTheFileUriAndNothingElseOpens) {
    FileManager file_manager;
    for (const CommandCase& command : kCommands) {
        for (const PathCase& path : kPaths) {
            SCOPED_TRACE(std::string(command.method) + " " + path.path);
            EXPECT_EQ(RunToEnd(command.command, path.path), true);
            EXPECT_EQ(file_manager.NextCall(),
                      std::string(command.method) + "(ass) " + path.file_uri + " startup=");
        }
    }
    EXPECT_TRUE(opened_.urls.empty());
}

TEST_F(FileManagerTest, WithoutAFileManagerTheFolderOpens) {
    for (const CommandCase& command : kCommands) {
        for (const PathCase& path : kPaths) {
            SCOPED_TRACE(std::string(command.method) + " " + path.path);
            opened_.urls.clear();
            EXPECT_EQ(RunToEnd(command.command, path.path), false);
            EXPECT_EQ(opened_.urls, std::vector<std::string>{path.folder_uri});
        }
    }
}

// The stub still receives and prints the call, but its error answer must make the command report
// false and open the folder.
TEST_F(FileManagerTest, WhenTheFileManagerFailsTheFolderOpens) {
    FileManager file_manager(/*fail=*/true);
    for (const CommandCase& command : kCommands) {
        SCOPED_TRACE(command.method);
        opened_.urls.clear();
        EXPECT_EQ(RunToEnd(command.command, "/opt/My Tools/run tool"), false);
        EXPECT_EQ(file_manager.NextCall(),
                  std::string(command.method) + "(ass) file:///opt/My%20Tools/run%20tool startup=");
        EXPECT_EQ(opened_.urls, std::vector<std::string>{"file:///opt/My%20Tools"});
    }
}

struct DocumentCase {
    std::string path_or_url;
    bool opened;
    std::vector<std::string> urls;
};

// Addresses pass through unchanged and absolute paths become file URIs; a bare relative name and
// the empty string open nothing and report false.
TEST_F(FileManagerTest, OpenDocumentOpensPathsAndAddresses) {
    const std::vector<DocumentCase> cases = {
        {"https://orvolinkscope.org/download/", true, {"https://orvolinkscope.org/download/"}},
        {"mailto:support@orvolinkscope.org", true, {"mailto:support@orvolinkscope.org"}},
        {"/opt/linkscope/Linkscope Help.html",
         true,
         {"file:///opt/linkscope/Linkscope%20Help.html"}},
        {"/opt/帮助/LinkscopeHelp.html",
         true,
         {"file:///opt/%E5%B8%AE%E5%8A%A9/LinkscopeHelp.html"}},
        {"LinkscopeHelp.html", false, {}},
        {"", false, {}},
    };
    for (const DocumentCase& c : cases) {
        SCOPED_TRACE(c.path_or_url);
        opened_.urls.clear();
        EXPECT_EQ(OpenDocument(c.path_or_url), c.opened);
        EXPECT_EQ(opened_.urls, c.urls);
    }
}

}  // namespace

#include "file_manager_test.moc"
