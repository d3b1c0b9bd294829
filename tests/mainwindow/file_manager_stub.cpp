// A stand-in desktop file manager for tests. It owns org.freedesktop.FileManager1 on the session
// bus, prints every call it gets as one line, "Method(signature) uri... startup=id", and answers
// it; with --fail it answers every call with an error. It prints "ready" once the name is its
// own. When its standard input closes it gives the name back, prints "released" and ends, so the
// test knows the name is free again before it goes on.
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QSocketNotifier>
#include <QStringList>
#include <cstdio>

namespace {

const QString kService = QStringLiteral("org.freedesktop.FileManager1");
const QString kObjectPath = QStringLiteral("/org/freedesktop/FileManager1");
const QString kInterface = QStringLiteral("org.freedesktop.FileManager1");
const QStringList kMethods = {QStringLiteral("ShowFolders"), QStringLiteral("ShowItems"),
                              QStringLiteral("ShowItemProperties")};

void PrintLine(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

class FileManagerStub : public QDBusVirtualObject {
  public:
    explicit FileManagerStub(bool fail) : fail_(fail) {}

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.type() != QDBusMessage::MethodCallMessage ||
            message.interface() != kInterface) {
            return false;
        }
        const bool well_formed =
            kMethods.contains(message.member()) && message.signature() == QStringLiteral("ass");
        QString line = message.member() + '(' + message.signature() + ')';
        if (well_formed) {
            for (const QString& uri : message.arguments().at(0).toStringList()) {
                line += ' ' + uri;
            }
            line += QStringLiteral(" startup=") + message.arguments().at(1).toString();
        }
        // Printed before the answer goes out, so the line is there once the caller has it.
        PrintLine(line);
        if (fail_ || !well_formed) {
            connection.send(message.createErrorReply(QDBusError::Failed, QStringLiteral("no")));
        } else {
            connection.send(message.createReply());
        }
        return true;
    }

    QString introspect(const QString&) const override { return {}; }

  private:
    bool fail_;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    FileManagerStub stub(application.arguments().contains(QStringLiteral("--fail")));
    if (!bus.registerVirtualObject(kObjectPath, &stub) || !bus.registerService(kService)) {
        std::fprintf(stderr, "file_manager_stub: cannot own %s\n", qPrintable(kService));
        return 1;
    }
    PrintLine(QStringLiteral("ready"));

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
            return;
        }
        input.setEnabled(false);
        bus.unregisterService(kService);  // answered by the bus before it returns
        PrintLine(QStringLiteral("released"));
        application.quit();
    });
    return application.exec();
}
