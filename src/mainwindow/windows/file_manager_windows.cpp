#include <QString>
#include <QTimer>
#include <QUrl>
#include <string>
#include <utility>

#include "file_manager.h"
#include "windows_api.h"

#include <shellapi.h>

namespace {

// The shell launched something when its result is above 32; anything up to 32 is an error code.
bool Launched(HINSTANCE result) {
    return reinterpret_cast<INT_PTR>(result) > 32;
}

// The shell's own programs understand only backslashes. A slash is never the second byte of a
// double-byte character, so replacing it cannot split one.
std::string WithBackslashes(std::string path) {
    for (char& c : path) {
        if (c == '/') {
            c = '\\';
        }
    }
    return path;
}

// The file browser by its full path in the Windows folder: the shell may look for a bare
// "explorer.exe" in the current folder as well, where anybody may have put a program of that
// name.
std::string ExplorerPath() {
    char folder[MAX_PATH + 1];
    const UINT length = ::GetSystemWindowsDirectoryA(folder, sizeof folder);
    if (length == 0 || length >= sizeof folder) {
        return std::string();
    }
    return std::string(folder, length) + "\\explorer.exe";
}

// Callers see one order of events whatever happened: the answer comes from the event loop.
void Tell(FileManagerDone done, bool file_manager_answered) {
    if (done) {
        QTimer::singleShot(
            0, [done = std::move(done), file_manager_answered] { done(file_manager_answered); });
    }
}

// The folder goes to the shell as the file to open, never on a command line.
void OpenContainingFolder(const std::string& path) {
    const std::size_t separator = path.find_last_of('\\');
    if (separator == std::string::npos) {
        return;
    }
    const std::string folder = path.substr(0, separator == 2 ? 3 : separator);  // keep "C:\"
    ::ShellExecuteA(nullptr, "open", folder.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void FallBack(const std::string& path, FileManagerDone done) {
    OpenContainingFolder(path);
    Tell(std::move(done), false);
}

// A text that does not convert gives an empty one, which opens nothing.
std::wstring WideFromUtf8(const std::string& text) {
    const int size = static_cast<int>(text.size());
    const int length =
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (length <= 0) {
        return std::wstring();
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), length);
    return wide;
}

// "C:\..." or "C:/...", or a share "\\server\...".
bool IsAbsoluteLocalPath(const std::string& text) {
    const auto is_letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    const auto is_separator = [](char c) { return c == '\\' || c == '/'; };
    return (text.size() > 2 && is_letter(text[0]) && text[1] == ':' && is_separator(text[2])) ||
           (text.size() > 2 && is_separator(text[0]) && is_separator(text[1]));
}

}  // namespace

void ShowFileInFileManager(const std::string& path, FileManagerDone done) {
    const std::string file = WithBackslashes(path);
    const std::string explorer = ExplorerPath();
    // Quoted, so that a comma or a space in the path cannot be read as another option. No file
    // name can hold a quote, so none can end the quoted part early.
    if (explorer.empty() || file.empty() || file.find('"') != std::string::npos) {
        FallBack(file, std::move(done));
        return;
    }
    const std::string parameters = "/select,\"" + file + "\"";
    if (!Launched(::ShellExecuteA(nullptr, "open", explorer.c_str(), parameters.c_str(), nullptr,
                                  SW_SHOWNORMAL))) {
        FallBack(file, std::move(done));
        return;
    }
    Tell(std::move(done), true);
}

void ShowFileProperties(const std::string& path, FileManagerDone done) {
    // The bare path: with a backslash after it the shell would look for a folder of that name.
    const std::string file = WithBackslashes(path);
    SHELLEXECUTEINFOA request{};
    request.cbSize = sizeof request;
    request.fMask = SEE_MASK_INVOKEIDLIST;
    request.lpVerb = "properties";
    request.lpFile = file.c_str();
    request.nShow = SW_SHOW;
    if (file.empty() || !::ShellExecuteExA(&request)) {
        FallBack(file, std::move(done));
        return;
    }
    Tell(std::move(done), true);
}

// The text comes from Qt (the help document's path) or is one of the program's own web
// addresses, so it is UTF-8, which only the W call can pass on whole.
bool OpenDocument(const std::string& path_or_url) {
    std::wstring target;
    const wchar_t* verb = nullptr;
    if (IsAbsoluteLocalPath(path_or_url)) {
        target = WideFromUtf8(WithBackslashes(path_or_url));
        verb = L"open";
    } else {
        // Only addresses a browser or a mail program opens: any other scheme may name a
        // program of the system's own that the shell would start.
        const QUrl url(QString::fromStdString(path_or_url), QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() ||
            (scheme != QStringLiteral("http") && scheme != QStringLiteral("https") &&
             scheme != QStringLiteral("mailto"))) {
            return false;
        }
        target = url.toString(QUrl::FullyEncoded).toStdWString();
    }
    if (target.empty()) {
        return false;
    }
    return Launched(
        ::ShellExecuteW(nullptr, verb, target.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
}
