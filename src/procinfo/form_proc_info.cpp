#include "form_proc_info.h"

#include <QMouseEvent>
#include <QPainter>
#include <utility>

namespace {

constexpr int kClientWidth = 425;
constexpr int kClientHeight = 237;
constexpr int kIconSize = 32;
constexpr int kLabelHeight = 14;

const QColor kPanelColour(0xEC, 0xF5, 0xF8);
const QColor kRuleColour(0xC4, 0xD3, 0xDB);
const QColor kPathBoxColour(0xEB, 0xEB, 0xEB);
constexpr const char* kButtonStyle =
    "QPushButton { background: #D1DAEE; border: 1px solid #A0A0A0; border-radius: 2px; }"
    "QPushButton:hover { background: #FFC73C; }"
    "QPushButton:pressed { background: #6A8DF4; }";

QString Text(const std::string& bytes) {
    return QString::fromLocal8Bit(bytes);
}

template <typename Widget>
Widget* Named(Widget* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

void SetColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
    QPalette colours = widget->palette();
    colours.setColor(role, colour);
    widget->setPalette(colours);
}

// The four labels at the right of the icon take their width from their text, keeping their height.
QLabel* AutoSizedLabel(QWidget* parent, const char* name, int top) {
    auto* label = Named(new QLabel(parent), name);
    label->setGeometry(80, top, 0, kLabelHeight);
    return label;
}

void SetAutoSizedText(QLabel* label, const QString& text) {
    label->setText(text);
    label->resize(label->sizeHint().width(), kLabelHeight);
}

QWidget* Rule(QWidget* parent, const char* name, int top) {
    auto* rule = Named(new QWidget(parent), name);
    rule->setGeometry(8, top, 409, 1);
    SetColour(rule, QPalette::Window, kRuleColour);
    rule->setAutoFillBackground(true);
    return rule;
}

}  // namespace

TFormProcInfo::TFormProcInfo(LocateFileAction locate, QWidget* parent)
    : QDialog(parent), locate_(std::move(locate)) {
    setObjectName(QStringLiteral("FormProcInfo"));
    setWindowTitle(QString::fromUtf8("进程详细信息"));
    // A caption with the system menu and its close command only; the size never changes.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(kClientWidth, kClientHeight);
    // Whichever way it closes, the dialog is freed, so no text outlives one use.
    setAttribute(Qt::WA_DeleteOnClose);
    // The places below are pixels, so the font is sized in pixels too and the texts keep to them.
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(11);
    setFont(font);

    Panel1 = Named(new QWidget(this), "Panel1");
    Panel1->setGeometry(0, 0, kClientWidth, kClientHeight);
    SetColour(Panel1, QPalette::Window, kPanelColour);
    Panel1->setAutoFillBackground(true);

    Image1 = Named(new QLabel(Panel1), "Image1");
    Image1->setGeometry(16, 16, kIconSize, kIconSize);

    LabExe = AutoSizedLabel(Panel1, "LabExe", 16);
    QFont bold = font;
    bold.setBold(true);
    LabExe->setFont(bold);
    LabExeDes = AutoSizedLabel(Panel1, "LabExeDes", 45);
    LabExeDes->setEnabled(false);
    LabPID = AutoSizedLabel(Panel1, "LabPID", 69);
    Labcomp = AutoSizedLabel(Panel1, "Labcomp", 91);

    Rule(Panel1, "Shape1", 114);
    Named(new QLabel(QString::fromUtf8("文件路径: "), Panel1), "Label5")
        ->setGeometry(10, 121, 54, 14);

    EPath = Named(new QLineEdit(Panel1), "EPath");
    EPath->setGeometry(8, 140, 409, 20);
    EPath->setReadOnly(true);
    EPath->setFrame(false);
    SetColour(EPath, QPalette::Base, kPathBoxColour);

    LabLocate = Named(new QLabel(QString::fromUtf8("定位文件"), Panel1), "LabLocate");
    LabLocate->setGeometry(12, 179, 48, 14);
    QFont link = font;
    link.setUnderline(true);
    LabLocate->setFont(link);
    SetColour(LabLocate, QPalette::WindowText, Qt::blue);
    LabLocate->setCursor(Qt::PointingHandCursor);
    LabLocate->installEventFilter(this);

    Rule(Panel1, "Shape2", 198);

    BTNOK = Named(new QPushButton(QString::fromUtf8("确定"), Panel1), "BTNOK");
    BTNOK->setGeometry(321, 202, 97, 26);
    BTNOK->setStyleSheet(QString::fromLatin1(kButtonStyle));
    connect(BTNOK, &QPushButton::clicked, this, &TFormProcInfo::BTNOKClick);

    setTabOrder(BTNOK, EPath);
    BTNOK->setFocus();
}

void TFormProcInfo::Fill(const TMyRec& row, const QPixmap& icon) {
    SetAutoSizedText(LabExe, Text(row.ExeName));
    SetAutoSizedText(LabExeDes, Text(row.Description + "  "));
    SetAutoSizedText(LabPID, Text("PID:" + row.PID));
    SetAutoSizedText(Labcomp, Text(row.Company + " "));
    FExePath = row.ExePath;
    EPath->setText(Text(FExePath));
    // A long path shows its beginning, as a fresh edit box does.
    EPath->setCursorPosition(0);

    // Matching the icon's pixel ratio keeps it sharp on a high-density screen.
    const qreal ratio = icon.isNull() ? devicePixelRatio() : icon.devicePixelRatio();
    QPixmap picture(QSize(kIconSize, kIconSize) * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    if (!icon.isNull()) {
        QPainter painter(&picture);
        painter.drawPixmap(QRect(1, 1, kIconSize, kIconSize), icon);
    }
    Image1->setPixmap(picture);
}

void TFormProcInfo::LabLocateClick() {
    // With no path there is no file to select; the browser would only open some folder.
    if (FExePath.empty() || !locate_) {
        return;
    }
    locate_(FExePath);
}

void TFormProcInfo::BTNOKClick() {
    close();
}

bool TFormProcInfo::eventFilter(QObject* watched, QEvent* event) {
    // A label has no click of its own: a left-button release over it counts as one.
    if (watched == LabLocate && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton &&
            LabLocate->rect().contains(mouse->position().toPoint())) {
            LabLocateClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ShowProcInfo(QWidget* parent, const TMyRec& row, const QPixmap& icon,
                  LocateFileAction locate) {
    if (row.ExePath.empty()) {
        return;
    }
    auto* dialog = new TFormProcInfo(std::move(locate), parent);
    dialog->Fill(row, icon);
    // exec() frees the dialog once its loop has ended, as it is marked to delete itself on close.
    dialog->exec();
}
