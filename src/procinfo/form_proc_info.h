#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <functional>
#include <string>

#include "connection_rows.h"

// Shows a file selected in the desktop's file browser; the dialog knows nothing of how.
using LocateFileAction = std::function<void(const std::string& path)>;

// A modal window about the process behind one list row. Each component carries its name as its
// objectName, so tests can find it.
//
// Create it with new: like a form whose close action is to free itself, it deletes itself however
// it is closed (after exec() returns, when shown modally), so the next use starts afresh.
class TFormProcInfo : public QDialog {
    Q_OBJECT

  public:
    explicit TFormProcInfo(LocateFileAction locate, QWidget* parent = nullptr);

    // Fills the texts from the row and paints the 32 x 32 icon; a null icon leaves the picture
    // empty.
    void Fill(const TMyRec& row, const QPixmap& icon);

    // Handlers, named after their component and event.
    void LabLocateClick();
    void BTNOKClick();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    LocateFileAction locate_;
    // The path's own bytes: a file name need not be valid in the code page, so the text box
    // cannot always give them back.
    std::string FExePath;

    QWidget* Panel1 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* LabExe = nullptr;
    QLabel* LabExeDes = nullptr;
    QLabel* LabPID = nullptr;
    QLabel* Labcomp = nullptr;
    QLineEdit* EPath = nullptr;
    QLabel* LabLocate = nullptr;
    QPushButton* BTNOK = nullptr;
};

// What the row menu's "进程信息" does once it has the row: shows the dialog modally over the
// parent's window and returns when it has closed and been freed. A row without a path shows
// nothing, since there is no file to tell about.
void ShowProcInfo(QWidget* parent, const TMyRec& row, const QPixmap& icon, LocateFileAction locate);
