/*
 * Builds and runs the connection viewer's main window: a top panel with two counters and three
 * link buttons, the connection list view over a ConnectionListModel, a bottom panel with buttons
 * and option check boxes, and a row context menu. The constructor builds the parts in a fixed
 * order. The top panel comes first because BuildList reads Image1's picture, and the list comes
 * before the row menu because the menu is hooked to VTS. FormCreate then loads the settings,
 * creates the icon lists and fills the list. Each signal handler runs inside RunHandler. The
 * option boxes write their state into options_ and save it under tags 1 to 4. The Refresh button
 * and the timer share one path, which disables the button and pauses the timer while a refresh
 * runs.
 */
#include "form_linkscope.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QScreen>
#include <QSignalBlocker>
#include <QUrl>
#include <QVBoxLayout>

#include "file_manager.h"
#include "form_proc_info.h"
#include "glyphs.h"
#include "handler_errors.h"
#include "process_identity.h"
#include "process_terminator.h"
#include "project_addresses.h"
#include "row_commands.h"
#include "version_tag.h"

namespace {

// FormCreate passes this caption and kVersion to ReplaceVersionTag and sets the result as the
// title; until then the window shows the caption unchanged.
constexpr const char* kDesignedCaption = "OrvoLinkscope V$V$(网络连接查看器)";
constexpr const char* kVersion = "2.9";
// Auto-refresh period: 10000 ms, one refresh every 10 seconds while CBAutoRefresh is ticked.
constexpr int kRefreshIntervalMs = 10000;

const QColor kPanelColour(0xEC, 0xF5, 0xF8);
constexpr const char* kButtonStyle =
    "QPushButton { background: #F4F4F0; border: 1px solid #A0A0A0; border-radius: 2px; }"
    "QPushButton:hover { background: #FFC73C; }"
    "QPushButton:pressed { background: #6A8DF4; }";

// Widths of the fourteen columns, in column order.
constexpr int kColumnWidths[kColumnCount] = {24,  120, 80, 60,  100, 80, 130,
                                             110, 80,  40, 260, 150, 80, 50};

// Record fields and the FMsg texts are byte strings, so they are decoded here as local 8-bit,
// while the literal captions in this file are decoded with fromUtf8.
QString Text(const std::string& bytes) {
    return QString::fromLocal8Bit(bytes);
}

// Sets the Qt object name and returns the same pointer, so a widget can be created and named in
// one expression.
template <typename Widget>
Widget* Named(Widget* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QLabel* SentenceLabel(QWidget* parent, const char* name, const char* text) {
    auto* label = Named(new QLabel(QString::fromUtf8(text), parent), name);
    label->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    return label;
}

QPushButton* GlyphButton(QWidget* parent, const char* name, const char* caption, Glyph glyph) {
    auto* button =
        Named(new QPushButton(QIcon(ButtonGlyph(glyph)), QString::fromUtf8(caption), parent), name);
    button->setStyleSheet(QString::fromLatin1(kButtonStyle));
    return button;
}

void PaintPanel(QWidget* panel) {
    QPalette colours = panel->palette();
    colours.setColor(QPalette::Window, kPanelColour);
    panel->setPalette(colours);
    panel->setAutoFillBackground(true);
}

// Only ASCII a..z change; every other byte, including bytes inside multi-byte characters, stays as
// it is, e.g. "c:\\Windows" becomes "C:\\WINDOWS".
std::string UpperAsciiLetters(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

}  // namespace

TFormLinkscope::TFormLinkscope(FormLinkscopeSetup setup, QWidget* parent)
    : QWidget(parent), setup_(std::move(setup)) {
    setObjectName(QStringLiteral("FormLinkscope"));
    setWindowTitle(QString::fromUtf8(kDesignedCaption));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setMinimumSize(672, 200);
    resize(746, 433);
    setFont(QFont(QStringLiteral("Arial"), 8));

    // These texts must be set before BuildList, which copies the two descriptions into the list
    // setup.
    FMsgCannotEndSystem = "系统进程，不能结束。";
    FMsgNotEnabled = "未启用";
    FMsgConfirmExit = "您确认要退出网络连接查看器?";
    FMsgEndFailed = "无法结束进程!";
    FMsgSystemDesc = "系统核心内存管理进程，拥有最高优先权，没有它系统无法启动。";
    FMsgIdleDesc =
        "系统核心虚拟进程，用来表示系统的空闲状态，这个数值越大CPU的空闲率就越高，反之就是CPU的"
        "占用率越高。";
    FMsgConfirmEndSystem = "这是系统进程，结束该进程可能引起系统无法运行，仍要结束?";

    BuildTopPanel();
    BuildList();
    BuildBottomPanel();
    BuildRowMenu();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(PTop);
    layout->addWidget(VTS, 1);
    layout->addWidget(PBottom);

    // The timer is created stopped; only CBAutoRefreshClick and the restore step of
    // BTNRefreshClick start it.
    Timer1 = Named(new QTimer(this), "Timer1");
    Timer1->setInterval(kRefreshIntervalMs);
    connect(Timer1, &QTimer::timeout, this, [this] { RunHandler([this] { Timer1Timer(); }); });

    // Centres the window in its screen's available area; without a screen the window keeps its
    // default position.
    if (const QScreen* desktop = screen()) {
        move(desktop->availableGeometry().center() - rect().center());
    }
    FormCreate();
}

TFormLinkscope::~TFormLinkscope() = default;

void TFormLinkscope::BuildTopPanel() {
    PTop = Named(new QWidget(this), "PTop");
    PTop->setFixedHeight(34);
    PaintPanel(PTop);
    auto* row = new QHBoxLayout(PTop);
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(0);
    row->addWidget(SentenceLabel(PTop, "Label1", "当前有"));
    LabAppCount = SentenceLabel(PTop, "LabAppCount", "0");
    row->addWidget(LabAppCount);
    row->addWidget(SentenceLabel(PTop, "Label3", "个程序已连接或尝试连接网络，共建立"));
    LabNetCount = SentenceLabel(PTop, "LabNetCount", "0");
    row->addWidget(LabNetCount);
    row->addWidget(SentenceLabel(PTop, "Label5", "个连接。"));
    for (auto [label, colour] :
         {std::pair(LabAppCount, Qt::red), std::pair(LabNetCount, Qt::blue)}) {
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        QPalette colours = label->palette();
        colours.setColor(QPalette::WindowText, colour);
        label->setPalette(colours);
    }
    row->addStretch(1);

    // Image1 is never shown; it only holds the manage picture that BuildList hands to the view for
    // column 9.
    Image1 = Named(new QLabel(PTop), "Image1");
    Image1->setPixmap(ManagePicture());
    Image1->setVisible(false);

    BTNHelp = GlyphButton(PTop, "BTNHelp", "帮助", Glyph::Help);
    BTNUpdate = GlyphButton(PTop, "BTNUpdate", "更新", Glyph::Update);
    BTNHomePage = GlyphButton(PTop, "BTNHomePage", "主页", Glyph::HomePage);
    for (auto [button, width] :
         {std::pair(BTNHelp, 74), std::pair(BTNUpdate, 86), std::pair(BTNHomePage, 86)}) {
        button->setFixedSize(width, 32);
        row->addWidget(button);
    }
    connect(BTNHelp, &QPushButton::clicked, this,
            [this] { RunHandler([this] { BTNHelpClick(); }); });
    connect(BTNUpdate, &QPushButton::clicked, this,
            [this] { RunHandler([this] { BTNUpdateClick(); }); });
    connect(BTNHomePage, &QPushButton::clicked, this,
            [this] { RunHandler([this] { BTNHomePageClick(); }); });
}

void TFormLinkscope::BuildList() {
    ConnectionListSetup list;
    list.system_description = FMsgSystemDesc;
    list.idle_description = FMsgIdleDesc;
    // The box is read at each fill, so the list follows its current tick. CBShowLocal is created
    // later, in BuildBottomPanel, so this must not run before then.
    list.show_local = [this] { return CBShowLocal->isChecked(); };
    list.take_snapshot = setup_.take_snapshot;
    // FSmallIcons is created in FormCreate, after the list exists, so a row asked for before then
    // gets an empty icon.
    list.process_icon = [this](const TMyRec& row) -> QVariant {
        if (FSmallIcons == nullptr) {
            return {};
        }
        return FSmallIcons->GetIcon(FSmallIcons->IconIndexOfFile(row.ExePath));
    };
    list_ = new ConnectionListModel(std::move(list), this);

    VTS = new ConnectionListView(this);
    VTS->setModel(list_);
    // The view shares the selection model held by the list model instead of making its own.
    VTS->setSelectionModel(list_->Selection());
    VTS->SetManagePicture(Image1->pixmap());
    for (int column = 0; column < kColumnCount; ++column) {
        VTS->setColumnWidth(column, kColumnWidths[column]);
    }
    VTS->header()->setMinimumSectionSize(10);
    // Six of the fourteen columns start hidden. CBShowInfoClick later toggles only columns 10 to
    // 12, so columns 0, 2 and 13 stay hidden.
    for (const int hidden : {kColumnPid, kColumnSecurity, kColumnFilePath, kColumnFileDescription,
                             kColumnCompany, kColumnRemark}) {
        VTS->setColumnHidden(hidden, true);
    }
    // Sets the header arrow from the model's starting sort state.
    ShowSortArrow();

    connect(VTS->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { RunHandler([this, column] { VTSHeaderClick(column); }); });
    connect(list_, &ConnectionListModel::CountersChanged, this, [this] {
        LabAppCount->setNum(list_->AppCount());
        LabNetCount->setNum(list_->NetCount());
    });
    connect(list_, &ConnectionListModel::FocusRequested, this, [this] { VTS->setFocus(); });
}

void TFormLinkscope::BuildBottomPanel() {
    PBottom = Named(new QWidget(this), "PBottom");
    PBottom->setFixedHeight(28);
    PaintPanel(PBottom);

    // The controls keep their designed places; the wider ones appear as the window widens.
    BTNRefresh = GlyphButton(PBottom, "BTNRefresh", "刷新", Glyph::Refresh);
    // The panel has no layout, so places are absolute: 553 + 80 = 633, which is exactly where
    // BTNEndPro begins.
    BTNRefresh->setGeometry(553, 1, 80, 26);
    BTNEndPro = GlyphButton(PBottom, "BTNEndPro", "结束进程", Glyph::EndProcess);
    BTNEndPro->setGeometry(633, 1, 110, 26);
    connect(BTNRefresh, &QPushButton::clicked, this,
            [this] { RunHandler([this] { BTNRefreshClick(); }); });
    connect(BTNEndPro, &QPushButton::clicked, this,
            [this] { RunHandler([this] { BTNEndProClick(); }); });

    // Each entry gives the member that receives the box, its caption, its place, its first tick
    // and the handler its toggled signal runs.
    struct Option {
        QCheckBox** box;
        const char* name;
        const char* caption;
        QRect place;
        bool ticked;
        void (TFormLinkscope::*handler)();
    };
    const Option boxes[] = {
        {&CBShowLocal,
         "CBShowLocal",
         "显示本地连接",
         {8, 6, 145, 17},
         true,
         &TFormLinkscope::CBShowLocalClick},
        {&CBAutoRefresh,
         "CBAutoRefresh",
         "自动刷新",
         {157, 6, 124, 17},
         false,
         &TFormLinkscope::CBAutoRefreshClick},
        {&CBAlwaysTop,
         "CBAlwaysTop",
         "始终保持在其他窗口前端",
         {282, 6, 182, 17},
         true,
         &TFormLinkscope::CBAlwaysTopClick},
        {&CBShowInfo,
         "CBShowInfo",
         "显示文件详细信息",
         {755, 6, 166, 17},
         false,
         &TFormLinkscope::CBShowInfoClick},
    };
    for (const Option& option : boxes) {
        QCheckBox* box =
            Named(new QCheckBox(QString::fromUtf8(option.caption), PBottom), option.name);
        box->setGeometry(option.place);
        // The tick is set before connect, so the initial states run no handler and save nothing.
        box->setChecked(option.ticked);
        const auto handler = option.handler;
        connect(box, &QCheckBox::toggled, this,
                [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
        *option.box = box;
    }

    auto* email = Named(new QLabel(QStringLiteral("Email:"), PBottom), "Label6");
    email->setGeometry(950, 8, 27, 14);
    email->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* contact = Named(new QLabel(PBottom), "RzURLLabel1");
    contact->setGeometry(984, 7, 119, 13);
    contact->setText(
        QStringLiteral("<a href=\"mailto:%1\">%1</a>").arg(QString::fromLatin1(kContactAddress)));
    contact->setFont(QFont(QStringLiteral("Verdana"), 8));
    // With external links enabled, Qt opens the mailto link itself; no handler is involved.
    contact->setOpenExternalLinks(true);
}

void TFormLinkscope::BuildRowMenu() {
    PmTree = Named(new QMenu(this), "PmTree");
    struct Item {
        QAction** action;
        const char* name;
        const char* caption;
        void (TFormLinkscope::*handler)();
    };
    // Entries with a null action pointer become separators, named N1 and N3.
    const Item items[] = {
        {&NProcInfo, "NProcInfo", "进程信息", &TFormLinkscope::NProcInfoClick},
        {nullptr, "N1", nullptr, nullptr},
        {&NEndProc, "NEndProc", "结束进程(&E)", &TFormLinkscope::NEndProcClick},
        {nullptr, "N3", nullptr, nullptr},
        {&NCopy, "NCopy", "拷贝到剪贴板", &TFormLinkscope::NCopyClick},
        {&NLocate, "NLocate", "定位文件", &TFormLinkscope::NLocateClick},
        {&NProperty, "NProperty", "属性(&R)", &TFormLinkscope::NPropertyClick},
    };
    for (const Item& item : items) {
        if (item.action == nullptr) {
            Named(PmTree->addSeparator(), item.name);
            continue;
        }
        QAction* action = Named(PmTree->addAction(QString::fromUtf8(item.caption)), item.name);
        const auto handler = item.handler;
        // A triggered action runs only while it is enabled, also when triggered from code.
        connect(action, &QAction::triggered, this,
                [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
        *item.action = action;
    }

    VTS->setContextMenuPolicy(Qt::CustomContextMenu);
    // These two lambdas capture position and cell by reference, so RunHandler must run the inner
    // call before it returns.
    connect(VTS, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { RunHandler([&] { VTSGetPopupMenu(position); }); });
    connect(VTS, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& cell) { RunHandler([&] { VTSColumnClick(cell); }); });
    connect(VTS, &QAbstractItemView::doubleClicked, this,
            [this] { RunHandler([this] { VTSDblClick(); }); });
}

void TFormLinkscope::FormCreate() {
    FHomePageUrl = kHomePageUrl;
    FUpdatePageUrl = kUpdatePageUrl;
    // FCreating stays true through LoadSettings, so CBShowLocalClick does not refresh before the
    // single fill below.
    FCreating = true;
    // An empty app_dir falls back to the executable's directory. Either way FAppDir ends with '/',
    // e.g. "/opt/app" becomes "/opt/app/".
    FAppDir = setup_.app_dir.empty() ? QCoreApplication::applicationDirPath().toStdString() + "/"
                                     : setup_.app_dir;
    if (FAppDir.back() != '/') {
        FAppDir += '/';
    }
    // Kept upper-cased so that NEndProcClick can hand it to IsInSystemDirectory with each row's
    // path.
    FSystemDirUpper = UpperAsciiLetters(SystemProgramsDirectory());
    LoadSettings();
    FLargeIcons = new TImageListEx(QSize(32, 32), this);
    FSmallIcons = new TImageListEx(this);
    EnableDebugPrivilege();
    list_->FillConnectionList();
    FCreating = false;
    setWindowTitle(Text(ReplaceVersionTag(kDesignedCaption, kVersion)));
}

void TFormLinkscope::LoadSettings() {
    options_ = LoadLinkscopeOptions(FAppDir);
    // Each change runs the box's handler as a click would; an error ends the changes silently.
    auto change = [this](QCheckBox* box, bool ticked, void (TFormLinkscope::*handler)()) {
        // The blocker keeps toggled from running the handler a second time through RunHandler, so
        // each change runs its handler once, directly.
        const QSignalBlocker quiet(box);
        box->setChecked(ticked);
        (this->*handler)();
    };
    // Copied first because each handler writes its own field back into options_ and saves it.
    const LinkscopeOptions stored = options_;
    try {
        // Only stored values that differ from the first ticks (ShowLocal on, AutoRefresh off,
        // AlwaysTop on, ShowInfo off) are applied.
        if (!stored.ShowLocal) {
            change(CBShowLocal, false, &TFormLinkscope::CBShowLocalClick);
        }
        if (stored.AutoRefresh) {
            change(CBAutoRefresh, true, &TFormLinkscope::CBAutoRefreshClick);
        }
        if (!stored.AlwaysTop) {
            change(CBAlwaysTop, false, &TFormLinkscope::CBAlwaysTopClick);
        }
        if (stored.ShowInfo) {
            change(CBShowInfo, true, &TFormLinkscope::CBShowInfoClick);
        }
    } catch (const std::exception&) {
    }
}

// Tag n saves array entry n-1: 1 ShowLocal, 2 AutoRefresh, 3 AlwaysTop, 4 ShowInfo. Any other tag
// saves nothing.
void TFormLinkscope::SaveSetting(int tag) {
    const bool values[] = {options_.ShowLocal, options_.AutoRefresh, options_.AlwaysTop,
                           options_.ShowInfo};
    if (tag >= 1 && tag <= 4) {
        SaveLinkscopeOption(FAppDir, tag, values[tag - 1]);
    }
}

void TFormLinkscope::CBShowLocalClick() {
    options_.ShowLocal = CBShowLocal->isChecked();
    SaveSetting(1);
    // While FormCreate runs, the list is filled once after the settings load, so no refresh
    // happens here.
    if (!FCreating) {
        BTNRefreshClick();
    }
}

void TFormLinkscope::CBAutoRefreshClick() {
    options_.AutoRefresh = CBAutoRefresh->isChecked();
    SaveSetting(2);
    // QTimer::start restarts a running timer, so the full 10 s count begins again.
    if (options_.AutoRefresh) {
        Timer1->start();
    } else {
        Timer1->stop();
    }
}

void TFormLinkscope::CBAlwaysTopClick() {
    options_.AlwaysTop = CBAlwaysTop->isChecked();
    SaveSetting(3);
    // Changing a window flag hides a shown window, so visibility must be read before the change.
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, options_.AlwaysTop);
    if (shown) {
        show();  // a changed window flag takes effect when the window is shown again
    }
}

void TFormLinkscope::CBShowInfoClick() {
    options_.ShowInfo = CBShowInfo->isChecked();
    SaveSetting(4);
    // Only the three file-information columns follow this box.
    for (const int column : {kColumnFilePath, kColumnFileDescription, kColumnCompany}) {
        VTS->setColumnHidden(column, !options_.ShowInfo);
    }
}

void TFormLinkscope::BTNRefreshClick() {
    // While the refresh runs, the button is disabled and the auto-refresh timer stopped.
    // Restarting the timer afterwards begins a fresh 10 s count.
    BTNRefresh->setEnabled(false);
    if (CBAutoRefresh->isChecked()) {
        Timer1->stop();
    }
    // The button and the timer come back whatever the refresh did; its error then goes on to
    // the application's error handler.
    auto restore = [this] {
        BTNRefresh->setEnabled(true);
        if (CBAutoRefresh->isChecked()) {
            Timer1->start();
        }
    };
    try {
        list_->RefreshConnectionList();
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

// Timer ticks take the same path as the button, so the timer is paused during each automatic
// refresh too.
void TFormLinkscope::Timer1Timer() {
    BTNRefreshClick();
}

void TFormLinkscope::VTSHeaderClick(int column) {
    // The model decides the new sort state; the header arrow is then redrawn from whatever the
    // model now reports.
    list_->HeaderClicked(column);
    ShowSortArrow();
}

void TFormLinkscope::ShowSortArrow() {
    const SortState sort = list_->Sort();
    VTS->header()->setSortIndicator(sort.column, sort.direction == SortDirection::Ascending
                                                     ? Qt::AscendingOrder
                                                     : Qt::DescendingOrder);
}

bool TFormLinkscope::FormCloseQuery() {
    QMessageBox question(QMessageBox::Question, QString::fromUtf8(kApplicationTitle),
                         Text(FMsgConfirmExit), QMessageBox::Yes | QMessageBox::No, this);
    // Yes is the default button; any answer other than Yes keeps the window open.
    question.setDefaultButton(QMessageBox::Yes);
    return question.exec() == QMessageBox::Yes;
}

void TFormLinkscope::closeEvent(QCloseEvent* event) {
    if (FormCloseQuery()) {
        event->accept();
    } else {
        event->ignore();
    }
}

const TMyRec* TFormLinkscope::FocusedRow() const {
    // Returns whatever list_->Row gives for the focused row; every caller treats null as no row.
    return list_->Row(list_->FocusedRow());
}

void TFormLinkscope::PrepareRowMenu(const TMyRec& row) {
    const bool has_file = RowHasFile(row);
    // Copy stays enabled for every row; the other four items need a row for which RowHasFile is
    // true.
    for (QAction* action : {NProcInfo, NEndProc, NLocate, NProperty}) {
        action->setEnabled(has_file);
    }
}

void TFormLinkscope::VTSGetPopupMenu(const QPoint& position) {
    // Over the empty area indexAt gives an invalid index, whose row is -1; Row is expected to
    // return null for it, so no menu appears.
    const TMyRec* row = list_->Row(VTS->indexAt(position).row());
    if (row == nullptr) {
        return;  // no menu over the empty part of the list
    }
    PrepareRowMenu(*row);
    PmTree->popup(VTS->viewport()->mapToGlobal(position));
}

void TFormLinkscope::VTSColumnClick(const QModelIndex& cell) {
    const TMyRec* row = FocusedRow();
    // Only a click in column 9, where the picture is painted, opens the menu, and it opens at the
    // cursor.
    if (cell.column() != kColumnManage || row == nullptr) {
        return;
    }
    PrepareRowMenu(*row);
    PmTree->popup(QCursor::pos());
}

void TFormLinkscope::VTSDblClick() {
    // Goes through the menu action, so nothing happens while PrepareRowMenu last left that item
    // disabled.
    NProcInfo->trigger();
}

void TFormLinkscope::BTNEndProClick() {
    // Like the double click, this follows NEndProc's enabled state from the last menu preparation.
    NEndProc->trigger();
}

void TFormLinkscope::NProcInfoClick() {
    const TMyRec* row = FocusedRow();
    if (row == nullptr) {
        return;
    }
    // The info window gets the row program's 32x32 icon and a callback that shows the file in the
    // file manager without waiting.
    const QPixmap icon = FLargeIcons->Pixmap(FLargeIcons->IconIndexOfFile(row->ExePath));
    ShowProcInfo(this, *row, icon, [](const std::string& path) { ShowFileInFileManager(path); });
}

void TFormLinkscope::NEndProcClick() {
    const TMyRec* focused = FocusedRow();
    if (focused == nullptr) {
        return;
    }
    const TMyRec row = *focused;  // the questions below let the list change under us
    if (!RowHasFile(row)) {
        ShowInformation(FMsgCannotEndSystem);
        return;
    }
    // A program under the system directory needs an explicit Yes to be ended, and No is the
    // default.
    if (IsInSystemDirectory(row.ExePath, FSystemDirUpper)) {
        QMessageBox question(QMessageBox::Question, QString::fromUtf8(kApplicationTitle),
                             Text(FMsgConfirmEndSystem), QMessageBox::Yes | QMessageBox::No, this);
        question.setDefaultButton(QMessageBox::No);
        if (question.exec() != QMessageBox::Yes) {
            return;
        }
    }
    // Only the process the row shows is ended: a PID now used by another program counts as
    // one that cannot be opened.
    const std::optional<uint32_t> pid = ParseRowPid(row.PID);
    // A PID that does not parse, or any result other than Ended, shows the failure text and skips
    // the refresh.
    if (!pid || EndProcessOfRow(*pid, row.ExePath) != EndResult::Ended) {
        ShowInformation(FMsgEndFailed);
        return;
    }
    // The list is refreshed only after the process was actually ended.
    BTNRefreshClick();
}

void TFormLinkscope::NCopyClick() {
    if (const TMyRec* row = FocusedRow()) {
        CopyRowToClipboard(*row);
    }
}

void TFormLinkscope::NLocateClick() {
    const TMyRec* row = FocusedRow();
    // Nothing happens unless the path is an existing file; NPropertyClick passes its path without
    // this check.
    if (row != nullptr && IsExistingFile(row->ExePath)) {
        ShowFileInFileManager(row->ExePath);
    }
}

void TFormLinkscope::NPropertyClick() {
    if (const TMyRec* row = FocusedRow()) {
        ShowFileProperties(row->ExePath);
    }
}

void TFormLinkscope::BTNHelpClick() {
    // The help file is looked up next to the executable, not under FAppDir, which may come from
    // the setup.
    OpenDocument(HelpFilePath(QCoreApplication::applicationDirPath().toStdString() + "/"));
}

void TFormLinkscope::BTNHomePageClick() {
    OpenDocument(FHomePageUrl);
}

void TFormLinkscope::BTNUpdateClick() {
    OpenDocument(FUpdatePageUrl);
}

void TFormLinkscope::ShowInformation(const std::string& text) {
    // A plain box with no icon and only OK, whose text is decoded as local 8-bit like the other
    // messages.
    QMessageBox information(QMessageBox::NoIcon, QString::fromUtf8(kApplicationTitle), Text(text),
                            QMessageBox::Ok, this);
    information.exec();
}
