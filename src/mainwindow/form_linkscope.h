#pragma once

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>

#include "connection_list.h"
#include "connection_list_view.h"
#include "image_list_ex.h"
#include "linkscope_settings.h"

// What the window needs from the program around it.
struct FormLinkscopeSetup {
    std::string app_dir;                  // holds Linkscope.ini; the executable's folder if empty
    std::function<void()> take_snapshot;  // RefreshConnectionTables, through the linked source
};

// The main window: counters on top, the connection list, the options and commands below. Every
// component carries its name as its objectName, so tests can find and click it.
class TFormLinkscope : public QWidget {
    Q_OBJECT

  public:
    explicit TFormLinkscope(FormLinkscopeSetup setup, QWidget* parent = nullptr);
    ~TFormLinkscope() override;

    ConnectionListModel& ListModel() { return *list_; }

    // Handlers, named after their component and event.
    void BTNRefreshClick();
    void Timer1Timer();
    void CBShowLocalClick();
    void CBAutoRefreshClick();
    void CBAlwaysTopClick();
    void CBShowInfoClick();
    void VTSHeaderClick(int column);
    void VTSGetPopupMenu(const QPoint& position);
    void VTSColumnClick(const QModelIndex& cell);
    void VTSDblClick();
    void BTNEndProClick();
    void NProcInfoClick();
    void NEndProcClick();
    void NCopyClick();
    void NLocateClick();
    void NPropertyClick();
    void BTNHelpClick();
    void BTNHomePageClick();
    void BTNUpdateClick();

  protected:
    void closeEvent(QCloseEvent* event) override;  // FormCloseQuery

  private:
    void BuildTopPanel();
    void BuildBottomPanel();
    void BuildList();
    void BuildRowMenu();
    // The row menu's commands that need a file follow the row it was last prepared for.
    void PrepareRowMenu(const TMyRec& row);
    const TMyRec* FocusedRow() const;
    void ShowInformation(const std::string& text);
    void FormCreate();
    void LoadSettings();
    void SaveSetting(int tag);
    bool FormCloseQuery();
    void ShowSortArrow();

    FormLinkscopeSetup setup_;
    bool FCreating = false;
    std::string FAppDir;
    LinkscopeOptions options_;  // FShowLocal, FAutoRefresh, FAlwaysTop, FShowInfo
    std::string FHomePageUrl;
    std::string FUpdatePageUrl;
    std::string FSystemDirUpper;

    std::string FMsgCannotEndSystem;
    std::string FMsgNotEnabled;
    std::string FMsgConfirmExit;
    std::string FMsgEndFailed;
    std::string FMsgSystemDesc;
    std::string FMsgIdleDesc;
    std::string FMsgConfirmEndSystem;

    TImageListEx* FSmallIcons = nullptr;
    TImageListEx* FLargeIcons = nullptr;
    ConnectionListModel* list_ = nullptr;

    QWidget* PTop = nullptr;
    QLabel* LabAppCount = nullptr;
    QLabel* LabNetCount = nullptr;
    QLabel* Image1 = nullptr;
    QPushButton* BTNHelp = nullptr;
    QPushButton* BTNUpdate = nullptr;
    QPushButton* BTNHomePage = nullptr;
    ConnectionListView* VTS = nullptr;
    QWidget* PBottom = nullptr;
    QPushButton* BTNRefresh = nullptr;
    QPushButton* BTNEndPro = nullptr;
    QCheckBox* CBShowLocal = nullptr;
    QCheckBox* CBAutoRefresh = nullptr;
    QCheckBox* CBAlwaysTop = nullptr;
    QCheckBox* CBShowInfo = nullptr;
    QTimer* Timer1 = nullptr;

    QMenu* PmTree = nullptr;
    QAction* NProcInfo = nullptr;
    QAction* NEndProc = nullptr;
    QAction* NCopy = nullptr;
    QAction* NLocate = nullptr;
    QAction* NProperty = nullptr;
};
