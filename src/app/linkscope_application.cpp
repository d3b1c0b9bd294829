#include "linkscope_application.h"

#include <exception>

#include "handler_errors.h"

LinkscopeApplication::LinkscopeApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QString::fromUtf8(kApplicationTitle));
}

bool LinkscopeApplication::notify(QObject* receiver, QEvent* event) {
    // Handlers catch their own errors (RunHandler); this is the net for anything else.
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowHandlerError(QString::fromLocal8Bit(error.what()));
    }
    return false;
}
