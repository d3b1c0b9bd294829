#pragma once

#include <QString>
#include <exception>
#include <utility>

// The application's title: the caption of every message box.
inline constexpr const char* kApplicationTitle = "OrvoLinkscope";

// The one place an error thrown by a handler ends up: the handler stops there, the error is shown
// in a message box captioned with the application title, and the program goes on.
void ShowHandlerError(const QString& message);

template <typename Handler>
void RunHandler(Handler&& handler) {
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception& error) {
        ShowHandlerError(QString::fromLocal8Bit(error.what()));
    }
}
