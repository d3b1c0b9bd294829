/*
 * Reports a handler's error in a critical message box over the active window.
 */
#include "handler_errors.h"

#include <QApplication>
#include <QMessageBox>

void ShowHandlerError(const QString& message) {
    QMessageBox::critical(QApplication::activeWindow(), QString::fromUtf8(kApplicationTitle),
                          message);
}
