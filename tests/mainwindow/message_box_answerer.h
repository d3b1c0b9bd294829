/*
 * Lets a test open a modal message box without blocking, by answering it the way a user would. A
 * timer polls every 5 ms for the active modal widget and ignores anything that is not a
 * QMessageBox. On the first box it finds, it stops polling, stores the text, title and default
 * button, and clicks the chosen button, or accepts the box when that button is absent. Create it
 * before the call that opens the box, because that call's modal loop is what lets the timer fire.
 * It answers one box only, since the timer is never restarted.
 */
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <memory>

// Answers the next message box that opens, as a user would, and keeps what it said.
class MessageBoxAnswerer {
  public:
    explicit MessageBoxAnswerer(QMessageBox::StandardButton answer) : answer_(answer) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) {
                return;
            }
            timer_.stop();
            ++boxes_;
            text_ = box->text();
            title_ = box->windowTitle();
            default_button_ = box->standardButton(box->defaultButton());
            box->button(answer_) ? box->button(answer_)->click() : box->accept();
        });
        timer_.start();
    }

    int Boxes() const { return boxes_; }
    QString Text() const { return text_; }
    QString Title() const { return title_; }
    QMessageBox::StandardButton DefaultButton() const { return default_button_; }

  private:
    QMessageBox::StandardButton answer_;
    QTimer timer_;
    int boxes_ = 0;
    QString text_;
    QString title_;
    QMessageBox::StandardButton default_button_ = QMessageBox::NoButton;
};
