/*
 * Shows the connection model as a flat table with single whole-row selection and a fixed row
 * height. Its delegate draws grid lines and the manage picture, and offers a tooltip only for
 * truncated text. keyboardSearch is replaced by a type-ahead search on the process column. Keys
 * typed within kSearchResetMs of each other build up one search text, and the view moves to the
 * first row from the current one whose name starts with it.
 */
#include "connection_list_view.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolTip>

#include "connection_rows.h"

namespace {

const QColor kGridColor(153, 180, 209);  // the classic active caption colour
const QColor kSelectionColor(0, 128, 64);

class ConnectionCellDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Drawn in the manage column, offset 12 by 3 pixels from the cell's corner; a null picture
    // draws nothing.
    QPixmap manage_picture;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The grid lines are drawn after the base paint, so they stay visible over the selection
        // colour; save and restore keep the pen change local.
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        painter->setPen(kGridColor);
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        if (index.column() == kColumnManage && !manage_picture.isNull()) {
            painter->drawPixmap(option.rect.topLeft() + QPoint(12, 3), manage_picture);
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // The height is fixed whatever the content, which fits the uniform row heights set on the
        // view.
        size.setHeight(ConnectionListView::kRowHeight);
        return size;
    }

    // A tooltip only where the cell cuts its text short.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event->type() == QEvent::ToolTip) {
            const QString text = index.data(Qt::DisplayRole).toString();
            QStyleOptionViewItem cell = option;
            initStyleOption(&cell, index);
            // The base margin is 8 pixels, or 28 when an icon takes room; a 120-pixel cell with an
            // icon leaves 92 pixels for text.
            const int room = option.rect.width() - (cell.icon.isNull() ? 8 : 28);
            if (text.isEmpty() || option.fontMetrics.horizontalAdvance(text) <= room) {
                // The event is taken as handled, so no tooltip appears, and any tooltip from
                // another cell is hidden.
                QToolTip::hideText();
                return true;
            }
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
};

}  // namespace

ConnectionListView::ConnectionListView(QWidget* parent) : QTreeView(parent) {
    setObjectName(QStringLiteral("VTS"));
    // The delegate is parented to the view, which deletes it.
    setItemDelegate(new ConnectionCellDelegate(this));
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setMouseTracking(true);

    QPalette colours = palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        colours.setColor(group, QPalette::Base, Qt::white);
        colours.setColor(group, QPalette::Highlight, kSelectionColor);
        colours.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    setPalette(colours);

    QHeaderView* columns = header();
    columns->setFixedHeight(20);
    columns->setSectionsClickable(true);
    columns->setSectionsMovable(false);
    columns->setStretchLastSection(false);
    columns->setSortIndicatorShown(true);
    columns->setHighlightSections(false);
    columns->setStyleSheet(QStringLiteral(
        "QHeaderView::section { background: white; color: black; font-size: 13px;"
        " border: 0px; border-right: 1px solid #d5d5d5; border-bottom: 1px solid #d5d5d5;"
        " padding-left: 4px; }"
        "QHeaderView::section:hover { color: blue; }"));
}

void ConnectionListView::SetManagePicture(const QPixmap& picture) {
    // The new picture appears at the next paint of the manage cells.
    static_cast<ConnectionCellDelegate*>(itemDelegate())->manage_picture = picture;
}

void ConnectionListView::keyboardSearch(const QString& search) {
    if (model() == nullptr || search.isEmpty()) {
        return;
    }
    // The search text starts over on the first key or after a pause longer than kSearchResetMs.
    if (!since_last_key_.isValid() || since_last_key_.elapsed() > kSearchResetMs) {
        typed_.clear();
    }
    since_last_key_.restart();
    typed_ += search;

    // Search every row by process name, starting at the current row so that typing more of the
    // same name stays on it, and wrapping round at the end.
    const int rows = model()->rowCount();
    const int start = currentIndex().isValid() ? currentIndex().row() : 0;
    // The search wraps around: with 5 rows starting at row 3, the rows are tried in the order 3,
    // 4, 0, 1, 2.
    for (int step = 0; step < rows; ++step) {
        const int row = (start + step) % rows;
        const QModelIndex name = model()->index(row, kColumnProcess);
        // A case-insensitive prefix test. When no row matches, the current row stays and the typed
        // text is kept.
        if (name.data(Qt::DisplayRole).toString().startsWith(typed_, Qt::CaseInsensitive)) {
            selectionModel()->setCurrentIndex(
                name, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            scrollTo(name);
            return;
        }
    }
}
