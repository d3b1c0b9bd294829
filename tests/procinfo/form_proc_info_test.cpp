/*
 * Tests the process details dialog opened by ShowProcInfo: its texts, fixed layout and colours,
 * its icon picture, its closing and freeing, and its locate link. The fixture keeps a shown main
 * window, plus the list of paths the locate callback received. Each check is queued on a zero-time
 * single-shot timer before the call, so it runs once an event loop turns: the dialog's modal loop,
 * or a processEvents call. The queued check finds the visible dialog among the top-level widgets,
 * runs, and then closes the dialog. QPointer guards that turn null show the dialog was freed after
 * closing.
 */
#include "form_proc_info.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

namespace {

// Builds a TCP row holding only the fields the dialog shows; every other field keeps its default.
TMyRec Row(std::string name, std::string description, std::string pid, std::string company,
           std::string path) {
    TMyRec row;
    row.Protocol = "TCP";
    row.PID = std::move(pid);
    row.ExeName = std::move(name);
    row.ExePath = std::move(path);
    row.Description = std::move(description);
    row.Company = std::move(company);
    return row;
}

// A 32×32 pixmap of one colour, so the picture test can read that colour back at known pixels.
QPixmap Filled(QColor colour) {
    QPixmap icon(32, 32);
    icon.fill(colour);
    return icon;
}

// The visible process details dialog, if any.
TFormProcInfo* OpenDialog() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // Only a visible dialog counts, so a closed dialog still waiting to be deleted is not
        // found again.
        if (auto* dialog = qobject_cast<TFormProcInfo*>(window); dialog && dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

template <typename Widget>
Widget* Find(QWidget* dialog, const char* name) {
    // A missing child is recorded as a non-fatal failure that names the object, and the null
    // result is still returned.
    auto* widget = dialog->findChild<Widget*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

QString LabelText(QWidget* dialog, const char* name) {
    return Find<QLabel>(dialog, name)->text();
}

class FormProcInfoTest : public ::testing::Test {
  protected:
    FormProcInfoTest() {
        // A fixed main window geometry gives the centring test a known centre to compare the
        // dialog's centre against.
        main_window_.setGeometry(100, 80, 746, 433);
        main_window_.show();
    }

    // Opens the dialog as the row menu does and runs `while_open` once its modal loop runs; a
    // dialog still open afterwards is closed, so a failing check cannot leave the test waiting.
    // Gives back a guard on the dialog that was shown, null once it has been freed.
    QPointer<TFormProcInfo> Open(const TMyRec& row, const QPixmap& icon,
                                 const std::function<void(TFormProcInfo&)>& while_open) {
        QPointer<TFormProcInfo> shown;
        // `shown` is captured by reference. The timer fires during the modal loop or the
        // processEvents call below, and both happen before Open returns.
        QTimer::singleShot(0, &main_window_, [&] {
            shown = OpenDialog();
            if (shown == nullptr) {
                ADD_FAILURE() << "no dialog open";
                return;
            }
            // While the check runs, the dialog must be the application's active modal widget.
            EXPECT_EQ(QApplication::activeModalWidget(), shown.data());
            while_open(*shown);
            // The guard may already be null, or the dialog hidden, if while_open closed it.
            // Closing happens only when it is still showing.
            if (shown != nullptr && shown->isVisible()) {
                shown->close();
            }
        });
        ShowProcInfo(&main_window_, row, icon,
                     [this](const std::string& path) { located_.push_back(path); });
        // Runs the queued check also when no modal loop did.
        QCoreApplication::processEvents();
        return shown;
    }

    QWidget main_window_;
    std::vector<std::string> located_;
};

TEST_F(FormProcInfoTest, ShowsTheRowsTextsInTheirLabels) {
    struct Case {
        TMyRec row;
        const char* exe;
        const char* description;
        const char* pid;
        const char* company;
        const char* path;
    };
    // The expected texts show fixed padding: two spaces after the description, one after the
    // company, and "PID:" before the number. For example, "1234" becomes "PID:1234", and empty
    // strings leave only the blanks.
    const Case cases[] = {
        {Row("nginx", "小型网络服务器", "1234", "Debian", "/usr/sbin/nginx"), "nginx",
         "小型网络服务器  ", "PID:1234", "Debian ", "/usr/sbin/nginx"},
        // Missing version strings leave only the blanks behind.
        {Row("a.out", "", "7", "", "/home/me/a.out"), "a.out", "  ", "PID:7", " ",
         "/home/me/a.out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exe);
        Open(c.row, Filled(Qt::red), [&](TFormProcInfo& dialog) {
            EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("进程详细信息"));
            EXPECT_EQ(LabelText(&dialog, "LabExe"), QString::fromUtf8(c.exe));
            EXPECT_EQ(LabelText(&dialog, "LabExeDes"), QString::fromUtf8(c.description));
            EXPECT_EQ(LabelText(&dialog, "LabPID"), QString::fromUtf8(c.pid));
            EXPECT_EQ(LabelText(&dialog, "Labcomp"), QString::fromUtf8(c.company));
            EXPECT_EQ(Find<QLineEdit>(&dialog, "EPath")->text(), QString::fromUtf8(c.path));
            EXPECT_EQ(LabelText(&dialog, "Label5"), QString::fromUtf8("文件路径: "));
            EXPECT_EQ(LabelText(&dialog, "LabLocate"), QString::fromUtf8("定位文件"));
            EXPECT_EQ(Find<QPushButton>(&dialog, "BTNOK")->text(), QString::fromUtf8("确定"));
            // Auto-sized: as wide as the text, at the designed height.
            for (const char* name : {"LabExe", "LabExeDes", "LabPID", "Labcomp"}) {
                const QLabel* label = Find<QLabel>(&dialog, name);
                EXPECT_EQ(label->x(), 80) << name;
                EXPECT_EQ(label->height(), 14) << name;
                EXPECT_EQ(label->width(), label->sizeHint().width()) << name;
            }
        });
    }
}

TEST_F(FormProcInfoTest, IsAFixedDialogCentredOnTheMainWindowWithTheDesignedLook) {
    // An empty pixmap is passed because nothing in this test depends on the icon.
    Open(Row("nginx", "d", "1", "c", "/usr/sbin/nginx"), {}, [&](TFormProcInfo& dialog) {
        EXPECT_EQ(dialog.size(), QSize(425, 237));
        EXPECT_EQ(dialog.minimumSize(), QSize(425, 237));
        EXPECT_EQ(dialog.maximumSize(), QSize(425, 237));
        EXPECT_TRUE(dialog.isModal());
        EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        // Allows up to 2 pixels of total offset between the centres, since an odd size such as 425
        // has no whole-pixel centre.
        const QPoint offset = dialog.geometry().center() - main_window_.geometry().center();
        EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << "," << offset.y();

        const struct {
            const char* name;
            QRect place;
        } places[] = {
            {"Panel1", {0, 0, 425, 237}}, {"Image1", {16, 16, 32, 32}},
            {"Shape1", {8, 114, 409, 1}}, {"Label5", {10, 121, 54, 14}},
            {"EPath", {8, 140, 409, 20}}, {"LabLocate", {12, 179, 48, 14}},
            {"Shape2", {8, 198, 409, 1}}, {"BTNOK", {321, 202, 97, 26}},
        };
        for (const auto& p : places) {
            EXPECT_EQ(Find<QWidget>(&dialog, p.name)->geometry(), p.place) << p.name;
        }

        EXPECT_TRUE(Find<QLabel>(&dialog, "LabExe")->font().bold());
        EXPECT_FALSE(Find<QLabel>(&dialog, "LabExeDes")->isEnabled());
        const QLineEdit* path = Find<QLineEdit>(&dialog, "EPath");
        EXPECT_TRUE(path->isReadOnly());
        EXPECT_FALSE(path->hasFrame());
        EXPECT_EQ(path->palette().color(QPalette::Base), QColor(0xEB, 0xEB, 0xEB));
        const QLabel* locate = Find<QLabel>(&dialog, "LabLocate");
        EXPECT_TRUE(locate->font().underline());
        EXPECT_EQ(locate->palette().color(QPalette::WindowText), QColor(Qt::blue));
        EXPECT_EQ(locate->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_EQ(Find<QWidget>(&dialog, "Panel1")->palette().color(QPalette::Window),
                  QColor(0xEC, 0xF5, 0xF8));
        EXPECT_EQ(Find<QWidget>(&dialog, "Shape1")->palette().color(QPalette::Window),
                  QColor(0xC4, 0xD3, 0xDB));
        // When the dialog opens, the keyboard focus must start on the OK button.
        EXPECT_EQ(dialog.focusWidget(), Find<QPushButton>(&dialog, "BTNOK"));
    });
}

// The picture is always 32×32 with a transparent top row. An icon is drawn from (1,1), so the
// pixel at (31,31) still holds its colour, clipped at the edge. Without an icon, every pixel
// checked stays transparent.
TEST_F(FormProcInfoTest, PaintsTheIconOnePixelInAndLeavesThePictureEmptyWithoutOne) {
    const struct {
        const char* what;
        QPixmap icon;
        QColor inside;
    } cases[] = {
        {"icon", Filled(Qt::red), QColor(Qt::red)},
        {"no icon", QPixmap(), QColor(Qt::transparent)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Open(Row("nginx", "d", "1", "c", "/usr/sbin/nginx"), c.icon, [&](TFormProcInfo& dialog) {
            const QImage picture = Find<QLabel>(&dialog, "Image1")->pixmap().toImage();
            EXPECT_EQ(picture.size(), QSize(32, 32));
            EXPECT_EQ(picture.pixelColor(0, 0).alpha(), 0);
            EXPECT_EQ(picture.pixelColor(31, 0).alpha(), 0);
            EXPECT_EQ(picture.pixelColor(1, 1), c.inside);
            EXPECT_EQ(picture.pixelColor(31, 31), c.inside);
        });
    }
}

TEST_F(FormProcInfoTest, EachOpeningIsANewDialogThatIsFreedWhenItCloses) {
    // The empty callback leaves Open to close the dialog; the guard being null afterwards shows
    // that closing freed it.
    const QPointer<TFormProcInfo> first =
        Open(Row("first", "一", "11", "A", "/bin/first"), Filled(Qt::red), [](TFormProcInfo&) {});
    EXPECT_TRUE(first.isNull());

    // The second opening must show only the second row's data. Its centre pixel is transparent, so
    // nothing of the first icon remains.
    Open(Row("second", "", "22", "", "/bin/second"), QPixmap(), [&](TFormProcInfo& dialog) {
        EXPECT_EQ(LabelText(&dialog, "LabExe"), "second");
        EXPECT_EQ(LabelText(&dialog, "LabExeDes"), "  ");
        EXPECT_EQ(LabelText(&dialog, "LabPID"), "PID:22");
        EXPECT_EQ(LabelText(&dialog, "Labcomp"), " ");
        EXPECT_EQ(Find<QLineEdit>(&dialog, "EPath")->text(), "/bin/second");
        const QImage picture = Find<QLabel>(&dialog, "Image1")->pixmap().toImage();
        EXPECT_EQ(picture.pixelColor(16, 16).alpha(), 0);
    });
}

// Both the OK button and a plain close must hide and free the dialog. Neither may call the locate
// callback, so located_ stays empty.
TEST_F(FormProcInfoTest, OkAndTheCloseCommandBothCloseAndFreeTheDialog) {
    const struct {
        const char* what;
        std::function<void(TFormProcInfo&)> close;
    } cases[] = {
        {"确定", [](TFormProcInfo& d) { Find<QPushButton>(&d, "BTNOK")->click(); }},
        {"close command", [](TFormProcInfo& d) { d.close(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool closed = false;
        const QPointer<TFormProcInfo> shown =
            Open(Row("nginx", "d", "1", "c", "/usr/sbin/nginx"), {}, [&](TFormProcInfo& dialog) {
                c.close(dialog);
                closed = !dialog.isVisible();
            });
        EXPECT_TRUE(closed);
        // A null guard proves the dialog was freed, not just hidden; OpenDialog finds only visible
        // dialogs.
        EXPECT_TRUE(shown.isNull());
        EXPECT_EQ(OpenDialog(), nullptr);
    }
    EXPECT_TRUE(located_.empty());
}

TEST_F(FormProcInfoTest, LocateHandsOverThePathsBytesAndTheDialogStaysOpen) {
    // Neither file exists, and the second name is not valid UTF-8: both are handed over as
    // they stand.
    for (const std::string path : {"/gone/away.exe", "/opt/caf\xE9/run"}) {
        SCOPED_TRACE(path);
        located_.clear();
        Open(Row("run", "d", "1", "c", path), {}, [&](TFormProcInfo& dialog) {
            QLabel* link = Find<QLabel>(&dialog, "LabLocate");
            // A right click must do nothing; only a left click hands the path over.
            QTest::mouseClick(link, Qt::RightButton);
            EXPECT_TRUE(located_.empty());
            QTest::mouseClick(link, Qt::LeftButton);
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_EQ(OpenDialog(), &dialog);
        });
        // The path must be handed over exactly once, with its bytes unchanged.
        EXPECT_EQ(located_, std::vector<std::string>{path});
    }
}

TEST_F(FormProcInfoTest, ARowWithoutAPathOpensNothing) {
    bool opened = false;
    // If a dialog does open, this queued check records that and closes it, so the test cannot wait
    // forever.
    QTimer::singleShot(0, &main_window_, [&] {
        if (TFormProcInfo* dialog = OpenDialog()) {
            opened = true;
            dialog->close();
        }
    });
    // A row with an empty path must not open a dialog at all.
    ShowProcInfo(&main_window_, Row("System", "d", "4", "c", ""), Filled(Qt::red),
                 [this](const std::string& path) { located_.push_back(path); });
    QCoreApplication::processEvents();
    EXPECT_FALSE(opened);
    EXPECT_TRUE(located_.empty());
}

TEST_F(FormProcInfoTest, LocateWithAnEmptyPathCallsNothing) {
    // Only a caller that fills the dialog itself can show it without a path.
    auto* dialog = new TFormProcInfo([this](const std::string& path) { located_.push_back(path); },
                                     &main_window_);
    const QPointer<TFormProcInfo> guard = dialog;
    dialog->Fill(Row("System", "d", "4", "c", ""), {});
    dialog->show();
    QTest::mouseClick(Find<QLabel>(dialog, "LabLocate"), Qt::LeftButton);
    EXPECT_TRUE(located_.empty());
    dialog->close();
    // Closing is expected to schedule the dialog's deletion. Posting DeferredDelete events runs
    // that deletion now, so the guard can be checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

}  // namespace
