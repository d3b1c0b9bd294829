#pragma once

#include <QApplication>

// The application object, with the one place where an error that escaped a handler is shown.
class LinkscopeApplication : public QApplication {
  public:
    LinkscopeApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
