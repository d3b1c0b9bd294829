// The row menu and the commands of the main window, on rows the test chooses and on real child
// processes.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <filesystem>

#include "child_process.h"
#include "form_linkscope.h"
#include "message_box_answerer.h"

namespace fs = std::filesystem;

namespace {

File_Rec Udp(std::string port, std::string pid, std::string exe_name, std::string exe_path) {
    File_Rec r;
    r.LocalAddr = "0.0.0.0";
    r.LocalPort = std::move(port);
    r.PID = std::move(pid);
    r.ExeName = std::move(exe_name);
    r.ExePath = std::move(exe_path);
    return r;
}

// With WNOHANG, waitpid returns 0 while the child still runs, so this gives a meaningful answer
// only for children of the test process, such as the socket holder.
bool Alive(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == 0;
}

class FormCommandsTest : public ::testing::Test {
  protected:
    FormCommandsTest()
        : folder_(fs::temp_directory_path() / ("linkscope-commands-" + std::to_string(getpid()))) {
        fs::create_directories(folder_);
    }
    ~FormCommandsTest() override {
        // The form is destroyed before the folder it was given is removed.
        form_.reset();
        fs::remove_all(folder_);
    }

    TFormLinkscope& Create() {
        // Each refresh clears TcpRecords and copies snapshot into UdpRecords, so changing snapshot
        // before a refresh decides what that refresh shows.
        form_ = std::make_unique<TFormLinkscope>(FormLinkscopeSetup{folder_.string(), [this] {
                                                                        TcpRecords.clear();
                                                                        UdpRecords = snapshot;
                                                                    }});
        return *form_;
    }

    // Linear search by ExeName; -1 when no row matches, which tests use to check that a row was
    // dropped.
    int RowOf(const std::string& exe_name) {
        for (int row = 0; row < form_->ListModel().rowCount(); ++row) {
            if (form_->ListModel().Row(row)->ExeName == exe_name) {
                return row;
            }
        }
        return -1;
    }

    // A right-click on the row: focus, selection, then the menu prepared for it.
    QMenu* RightClick(const std::string& exe_name) {
        const int row = RowOf(exe_name);
        EXPECT_GE(row, 0) << exe_name;
        form_->ListModel().SelectAndFocus(row);
        auto* view = form_->findChild<QTreeView*>("VTS");
        // Asks for the menu at the centre of the row's process cell, the point a right-click there
        // would give.
        form_->VTSGetPopupMenu(
            view->visualRect(form_->ListModel().index(row, kColumnProcess)).center());
        auto* menu = form_->findChild<QMenu*>("PmTree");
        // Hidden at once so the test can go on; the actions keep the enabled state set while the
        // menu was prepared.
        menu->hide();
        return menu;
    }

    bool Enabled(const char* item) { return form_->findChild<QAction*>(item)->isEnabled(); }

    std::vector<File_Rec> snapshot;
    fs::path folder_;
    std::unique_ptr<TFormLinkscope> form_;
};

// A row with an empty ExePath, like "System", disables every file-based command but copying, and a
// row with a path enables all of them; captions are compared as one list with "-" for each
// separator.
TEST_F(FormCommandsTest, MenuEnablesFileCommandsOnlyForRowsWithAFile) {
    snapshot = {Udp("1", "4", "System", ""), Udp("2", "10", "app", "/usr/bin/app")};
    Create();
    RightClick("System");
    for (const char* item : {"NProcInfo", "NEndProc", "NLocate", "NProperty"}) {
        EXPECT_FALSE(Enabled(item)) << item;
    }
    EXPECT_TRUE(Enabled("NCopy"));
    RightClick("app");
    for (const char* item : {"NProcInfo", "NEndProc", "NLocate", "NProperty", "NCopy"}) {
        EXPECT_TRUE(Enabled(item)) << item;
    }
    const QStringList captions = [&] {
        QStringList texts;
        for (const QAction* action : form_->findChild<QMenu*>("PmTree")->actions()) {
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        }
        return texts;
    }();
    EXPECT_EQ(
        captions,
        QString::fromUtf8("进程信息|-|结束进程(&E)|-|拷贝到剪贴板|定位文件|属性(&R)").split('|'));
}

// After the menu is prepared for "System", selecting "app" alone does not move the target:
// double-click and the end button still act on "System", so no box or dialog appears. Only a
// right-click on "app" moves the target to "app".
TEST_F(FormCommandsTest, DoubleClickAndEndButtonFollowTheLastPreparedRow) {
    snapshot = {Udp("1", "4", "System", ""), Udp("2", "10", "app", "/usr/bin/app")};
    Create();
    RightClick("System");
    form_->ListModel().SelectAndFocus(RowOf("app"));
    {
        MessageBoxAnswerer answerer(QMessageBox::Ok);
        form_->VTSDblClick();
        form_->findChild<QPushButton*>("BTNEndPro")->click();
        QApplication::processEvents();
        EXPECT_EQ(answerer.Boxes(), 0);  // neither the dialog nor a message
    }
    RightClick("app");
    bool dialog_opened = false;
    // Queued with zero delay so it runs inside the modal dialog's loop; closing the dialog lets
    // VTSDblClick return.
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            dialog_opened = dialog->objectName() == "FormProcInfo";
            dialog->close();
        }
    });
    form_->VTSDblClick();
    EXPECT_TRUE(dialog_opened);
}

TEST_F(FormCommandsTest, EndingAProcessKillsItAndTheRefreshDropsItsRow) {
    SocketHolder holder(LINKSCOPE_SOCKET_HOLDER, 0, 0);
    const std::string pid = std::to_string(holder.process.Pid());
    // The canonical path matches the executable the holder really runs, which the form requires
    // before ending it; the next test gives a path that does not match.
    snapshot = {Udp("1", pid, "socket_holder", fs::canonical(LINKSCOPE_SOCKET_HOLDER).string())};
    Create();
    RightClick("socket_holder");
    snapshot.clear();  // what the refresh after ending will see
    form_->findChild<QPushButton*>("BTNEndPro")->click();
    // Wait returns the raw status, whose low seven bits hold the ending signal, here SIGKILL.
    EXPECT_EQ(holder.process.Wait() & 0x7f, SIGKILL);
    EXPECT_EQ(RowOf("socket_holder"), -1);
}

// A live pid whose name and path belong to another program: ending is refused with a message, the
// process keeps running and no refresh follows.
TEST_F(FormCommandsTest, APidNowUsedByAnotherProgramIsNotEnded) {
    SocketHolder holder(LINKSCOPE_SOCKET_HOLDER, 0, 0);
    snapshot = {Udp("1", std::to_string(holder.process.Pid()), "old", "/opt/old/program")};
    Create();
    RightClick("old");
    {
        MessageBoxAnswerer answerer(QMessageBox::Ok);
        form_->findChild<QAction*>("NEndProc")->trigger();
        EXPECT_EQ(answerer.Text(), QString::fromUtf8("无法结束进程!"));
    }
    EXPECT_TRUE(Alive(holder.process.Pid()));
    EXPECT_GE(RowOf("old"), 0);  // no refresh after a failure
}

// The mixed-case "/USR/Sbin/daemon" still counts as the system folder. No is the default button,
// and answering No leaves the process alive.
TEST_F(FormCommandsTest, ProgramsInTheSystemFolderAreEndedOnlyAfterAYes) {
    SocketHolder holder(LINKSCOPE_SOCKET_HOLDER, 0, 0);
    snapshot = {Udp("1", std::to_string(holder.process.Pid()), "daemon", "/USR/Sbin/daemon"),
                Udp("2", "4", "System", "")};
    Create();
    RightClick("daemon");
    {
        MessageBoxAnswerer answerer(QMessageBox::No);
        form_->findChild<QAction*>("NEndProc")->trigger();
        EXPECT_EQ(answerer.Text(),
                  QString::fromUtf8("这是系统进程，结束该进程可能引起系统无法运行，仍要结束?"));
        EXPECT_EQ(answerer.DefaultButton(), QMessageBox::No);
    }
    EXPECT_TRUE(Alive(holder.process.Pid()));

    // Reached through the button while the item is still enabled, a row without a file says so.
    form_->ListModel().SelectAndFocus(RowOf("System"));
    MessageBoxAnswerer answerer(QMessageBox::Ok);
    form_->findChild<QPushButton*>("BTNEndPro")->click();
    // The "System" row has no ExePath, so it gets its own refusal message rather than the
    // system-folder question.
    EXPECT_EQ(answerer.Text(), QString::fromUtf8("系统进程，不能结束。"));
}

}  // namespace
