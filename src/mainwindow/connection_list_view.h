#pragma once

#include <QElapsedTimer>
#include <QPixmap>
#include <QTreeView>

// The connection list's view: grid lines, a fixed row height, the "管理" picture painted over
// column 9, tooltips only for cells whose text does not fit, and typing to jump to a process by
// name, the typed text forgotten after 200 ms without a key.
class ConnectionListView : public QTreeView {
    Q_OBJECT

  public:
    explicit ConnectionListView(QWidget* parent = nullptr);

    void SetManagePicture(const QPixmap& picture);
    void keyboardSearch(const QString& search) override;

    static constexpr int kRowHeight = 22;
    static constexpr int kSearchResetMs = 200;

  private:
    QString typed_;
    QElapsedTimer since_last_key_;
};
