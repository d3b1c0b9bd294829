/*
 * Tests the main form's settings, refresh, closing and sorting, each on a new form in a temporary
 * folder named by pid and test name. Create gives the form that folder as its app dir, along with
 * a snapshot callback. The callback counts calls, runs an optional hook, then copies snapshot_tcp
 * and snapshot_udp into the global record lists. WriteSettings fills Linkscope.ini before Create,
 * and tests read the file back to see what the form wrote. Find looks up child widgets by object
 * name.
 */
#include "form_linkscope.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QHeaderView>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "message_box_answerer.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path) {
    // Read in binary so comparisons see the file byte for byte.
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class FormLinkscopeTest : public ::testing::Test {
  protected:
    FormLinkscopeTest()
        : folder_(fs::temp_directory_path() /
                  ("linkscope-form-" + std::to_string(getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        // Removing first clears anything an earlier, interrupted run left under the same name.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        // One loopback connection and one remote connection from the same program, so the counts
        // read 2 connections and 1 program.
        snapshot_tcp = {Tcp("127.0.0.1", "5000", "127.0.0.1", "6000"),
                        Tcp("10.0.0.2", "5001", "1.1.1.1", "443")};
        snapshot_udp = {};
    }
    ~FormLinkscopeTest() override {
        form_.reset();
        fs::remove_all(folder_);
    }

    // Every record shares pid 42 and /usr/bin/app; only the addresses and ports vary.
    static File_Rec Tcp(std::string local, std::string port, std::string remote,
                        std::string remote_port) {
        File_Rec r;
        r.State = 5;
        r.LocalAddr = std::move(local);
        r.LocalPort = std::move(port);
        r.RemoteAddr = std::move(remote);
        r.RemotePort = std::move(remote_port);
        r.PID = "42";
        r.ExeName = "app";
        r.ExePath = "/usr/bin/app";
        return r;
    }

    void WriteSettings(const std::string& text) {
        // Written in binary so "\n" reaches the file unchanged, which the exact-content check
        // below relies on.
        std::ofstream(folder_ / "Linkscope.ini", std::ios::binary) << text;
    }

    TFormLinkscope& Create(std::string app_dir = {}) {
        FormLinkscopeSetup setup;
        // An empty app_dir means the test folder; any other value is used as given, trailing slash
        // included.
        setup.app_dir = app_dir.empty() ? folder_.string() : app_dir;
        setup.take_snapshot = [this] {
            ++snapshots;
            // The hook runs before the records are copied, so it can look at the form during a
            // refresh or throw to make the refresh fail.
            if (during_snapshot) {
                during_snapshot();
            }
            TcpRecords = snapshot_tcp;
            UdpRecords = snapshot_udp;
        };
        form_ = std::make_unique<TFormLinkscope>(std::move(setup));
        return *form_;
    }

    template <typename Widget>
    Widget* Find(const char* name) {
        auto* widget = form_->findChild<Widget*>(QString::fromLatin1(name));
        // On a missing widget a failure is recorded, but null is still returned to the caller.
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    bool ColumnShown(int column) { return !Find<QTreeView>("VTS")->isColumnHidden(column); }
    bool Topmost() { return form_->windowFlags().testFlag(Qt::WindowStaysOnTopHint); }
    fs::path SettingsFile() const { return folder_ / "Linkscope.ini"; }

    fs::path folder_;
    std::vector<File_Rec> snapshot_tcp;
    std::vector<File_Rec> snapshot_udp;
    int snapshots = 0;
    std::function<void()> during_snapshot;
    std::unique_ptr<TFormLinkscope> form_;
};

// The first fill takes exactly one snapshot, and merely reading settings never creates the file.
TEST_F(FormLinkscopeTest, WithoutASettingsFileTheDefaultsHoldAndNoFileIsMade) {
    TFormLinkscope& form = Create();
    EXPECT_TRUE(Find<QCheckBox>("CBShowLocal")->isChecked());
    EXPECT_FALSE(Find<QCheckBox>("CBAutoRefresh")->isChecked());
    EXPECT_TRUE(Find<QCheckBox>("CBAlwaysTop")->isChecked());
    EXPECT_FALSE(Find<QCheckBox>("CBShowInfo")->isChecked());
    EXPECT_FALSE(Find<QTimer>("Timer1")->isActive());
    EXPECT_TRUE(Topmost());
    EXPECT_FALSE(ColumnShown(kColumnFilePath));
    EXPECT_FALSE(fs::exists(SettingsFile()));
    EXPECT_EQ(form.windowTitle(), QString::fromUtf8("OrvoLinkscope V2.9(网络连接查看器)"));
    EXPECT_EQ(Find<QLabel>("LabNetCount")->text(), "2");
    EXPECT_EQ(Find<QLabel>("LabAppCount")->text(), "1");
    EXPECT_EQ(snapshots, 1);
}

// Values are read as integers: "7" turns auto refresh on, and "yes" reads as 0, so it stays off.
// AlwaysTop under [Other] is ignored, so its default holds. Each case builds a new form that
// replaces the last.
TEST_F(FormLinkscopeTest, StoredValuesAreReadAsIntegers) {
    struct Case {
        const char* file;
        bool auto_refresh;
        bool topmost;
        bool show_info;
    };
    const Case cases[] = {
        {"[Set]\nAutoRefresh=7\n", true, true, false},
        {"[Set]\nAutoRefresh=yes\n", false, true, false},
        {"[Set]\nAlwaysTop=0\nShowInfo=1\n", false, false, true},
        {"[Other]\nAlwaysTop=0\n", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        WriteSettings(c.file);
        Create();
        EXPECT_EQ(Find<QCheckBox>("CBAutoRefresh")->isChecked(), c.auto_refresh);
        EXPECT_EQ(Find<QTimer>("Timer1")->isActive(), c.auto_refresh);
        EXPECT_EQ(Topmost(), c.topmost);
        EXPECT_EQ(ColumnShown(kColumnFileDescription), c.show_info);
    }
}

// ShowLocal=0 already filters the first fill, leaving 1 of the 2 rows, and takes only the one
// snapshot; the file stays exactly as written.
TEST_F(FormLinkscopeTest, StoredShowLocalOffFiltersTheFirstFillWithoutAnExtraRefresh) {
    WriteSettings("[Set]\nShowLocal=0\n");
    Create();
    EXPECT_FALSE(Find<QCheckBox>("CBShowLocal")->isChecked());
    EXPECT_EQ(snapshots, 1);
    EXPECT_EQ(form_->ListModel().rowCount(), 1);
    EXPECT_EQ(Find<QLabel>("LabNetCount")->text(), "1");
    EXPECT_EQ(ReadFile(SettingsFile()), "[Set]\nShowLocal=0\n");
}

// The hand-written comment and the unknown key Colour must survive a write, showing that only the
// changed key is updated.
TEST_F(FormLinkscopeTest, AChangedOptionWritesOnlyItsKey) {
    WriteSettings("; kept by hand\n[Set]\nColour=green\nShowLocal=1\n");
    Create();
    Find<QCheckBox>("CBShowInfo")->click();
    EXPECT_TRUE(ColumnShown(kColumnCompany));
    const std::string text = ReadFile(SettingsFile());
    EXPECT_NE(text.find("; kept by hand\n"), std::string::npos);
    EXPECT_NE(text.find("Colour=green\n"), std::string::npos);
    EXPECT_NE(text.find("ShowInfo=1"), std::string::npos);

    Find<QCheckBox>("CBShowLocal")->click();  // also refreshes, without the local row
    EXPECT_EQ(snapshots, 2);
    EXPECT_EQ(form_->ListModel().rowCount(), 1);
    EXPECT_NE(ReadFile(SettingsFile()).find("ShowLocal=0"), std::string::npos);
}

TEST_F(FormLinkscopeTest, AnUnwritableSettingsFileIsReportedAndTheOptionNotApplied) {
    // A folder below a regular file can be written by nobody, root included.
    std::ofstream(folder_ / "plain-file") << "x";
    // The path ends in "/", and the expected message appends "Linkscope.ini" directly to it.
    const std::string app_dir = (folder_ / "plain-file" / "app").string() + "/";
    Create(app_dir);
    {
        MessageBoxAnswerer answerer(QMessageBox::Ok);
        Find<QCheckBox>("CBShowInfo")->click();
        EXPECT_EQ(answerer.Boxes(), 1);
        EXPECT_EQ(answerer.Text(),
                  QString::fromStdString("Unable to write to " + app_dir + "Linkscope.ini"));
        EXPECT_EQ(answerer.Title(), "OrvoLinkscope");
    }
    // The failed write leaves the column hidden, so the option is not applied.
    EXPECT_FALSE(ColumnShown(kColumnFilePath));
    {
        MessageBoxAnswerer answerer(QMessageBox::Ok);
        Find<QCheckBox>("CBAutoRefresh")->click();
        EXPECT_EQ(answerer.Boxes(), 1);
    }
    // The same holds for auto refresh: the timer stays off.
    EXPECT_FALSE(Find<QTimer>("Timer1")->isActive());
}

TEST_F(FormLinkscopeTest, RefreshDisablesTheButtonAndRestartsTheTimerEvenWhenItFails) {
    WriteSettings("[Set]\nAutoRefresh=1\n");
    Create();
    QPushButton* refresh = Find<QPushButton>("BTNRefresh");
    QTimer* timer = Find<QTimer>("Timer1");
    bool enabled_during = true;
    bool timer_during = true;
    // Records the button and timer state while the snapshot runs; both must be off then and
    // restored afterwards.
    during_snapshot = [&] {
        enabled_during = refresh->isEnabled();
        timer_during = timer->isActive();
    };
    refresh->click();
    EXPECT_FALSE(enabled_during);
    EXPECT_FALSE(timer_during);
    EXPECT_TRUE(refresh->isEnabled());
    EXPECT_TRUE(timer->isActive());
    // More than 9000 ms left right after the click shows that the timer was restarted, not
    // resumed.
    EXPECT_EQ(timer->remainingTime() > 9000, true);

    // A thrown exception's message is shown in a box, and the button and timer must still be
    // restored.
    during_snapshot = [] { throw std::runtime_error("snapshot failed"); };
    {
        MessageBoxAnswerer answerer(QMessageBox::Ok);
        refresh->click();
        EXPECT_EQ(answerer.Text(), "snapshot failed");
    }
    EXPECT_TRUE(refresh->isEnabled());
    EXPECT_TRUE(timer->isActive());
}

TEST_F(FormLinkscopeTest, ClosingAsksFirstWithYesAsTheDefault) {
    TFormLinkscope& form = Create();
    form.show();
    {
        MessageBoxAnswerer answerer(QMessageBox::No);
        // close() returns false while the answer is No, and the window stays shown.
        EXPECT_FALSE(form.close());
        EXPECT_EQ(answerer.Text(), QString::fromUtf8("您确认要退出网络连接查看器?"));
        EXPECT_EQ(answerer.DefaultButton(), QMessageBox::Yes);
    }
    EXPECT_TRUE(form.isVisible());
    {
        MessageBoxAnswerer answerer(QMessageBox::Yes);
        EXPECT_TRUE(form.close());
    }
    EXPECT_FALSE(form.isVisible());
}

TEST_F(FormLinkscopeTest, HeaderClicksSortAndShowTheArrow) {
    Create();
    QHeaderView* header = Find<QTreeView>("VTS")->header();
    // The first click on a column sorts descending, so row 0 holds port 5001 rather than 5000. A
    // click on kColumnManage leaves the sort and its arrow where they were.
    emit header->sectionClicked(kColumnLocalPort);
    EXPECT_EQ(header->sortIndicatorSection(), kColumnLocalPort);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    emit header->sectionClicked(kColumnManage);
    EXPECT_EQ(header->sortIndicatorSection(), kColumnLocalPort);
    EXPECT_EQ(form_->ListModel().Row(0)->LocalPort, "5001");
}

}  // namespace
