#include <QByteArray>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include "file_manager.h"

namespace {

constexpr const char* kService = "org.freedesktop.FileManager1";
constexpr const char* kObjectPath = "/org/freedesktop/FileManager1";
constexpr const char* kInterface = "org.freedesktop.FileManager1";

// Long enough for a file manager that the bus starts on demand; the window does not wait for it.
constexpr int kCallTimeoutMs = 15000;

// A file URI from the path's bytes, each byte outside the unreserved set and "/" percent-encoded.
// File names are bytes, not always valid UTF-8, and this keeps every byte as it is.
QByteArray FileUri(const std::string& path) {
    return "file://" + QByteArray::fromStdString(path).toPercentEncoding("/");
}

std::string ContainingFolder(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

void OpenContainingFolder(const std::string& path) {
    QDesktopServices::openUrl(QUrl::fromEncoded(FileUri(ContainingFolder(path))));
}

void FallBack(const std::string& path, const FileManagerDone& done) {
    OpenContainingFolder(path);
    if (done) {
        done(false);
    }
}

// The path travels only as a URI inside a D-Bus string array: no shell and no command line.
void AskFileManager(const char* method, const std::string& path, FileManagerDone done) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // Through the event loop as well, so callers see one order of events either way.
        QTimer::singleShot(0, [path, done = std::move(done)] { FallBack(path, done); });
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kObjectPath, kInterface, method);
    const QString uri = QString::fromLatin1(FileUri(path));
    call << QStringList{uri} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kCallTimeoutMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [path, done = std::move(done)](QDBusPendingCallWatcher* finished) {
                         finished->deleteLater();
                         if (finished->isError()) {
                             FallBack(path, done);
                         } else if (done) {
                             done(true);
                         }
                     });
}

}  // namespace

void ShowFileInFileManager(const std::string& path, FileManagerDone done) {
    AskFileManager("ShowItems", path, std::move(done));
}

void ShowFileProperties(const std::string& path, FileManagerDone done) {
    AskFileManager("ShowItemProperties", path, std::move(done));
}

bool OpenDocument(const std::string& path_or_url) {
    if (path_or_url.starts_with('/')) {
        return QDesktopServices::openUrl(QUrl::fromEncoded(FileUri(path_or_url)));
    }
    const QUrl url(QString::fromStdString(path_or_url), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty()) {
        return false;
    }
    return QDesktopServices::openUrl(url);
}
