// Feeds an arbitrary dpkg database to PackageIndex. The input is split at the first 0xFF byte:
// before it the status file, after it one .list file whose first line names the package
// ("name" or "name:arch"). The files go to a folder in memory so each run stays fast.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "package_index.h"

namespace {

constexpr char kSeparator = '\xFF';

std::string& AdminDir() {
    static std::string dir;
    return dir;
}

std::string& LastListPath() {
    static std::string path;
    return path;
}

// libFuzzer leaves through exit() when its time is up, so the folder in memory goes with it.
void RemoveAdminDir() {
    if (!LastListPath().empty()) {
        unlink(LastListPath().c_str());
    }
    unlink((AdminDir() + "/status").c_str());
    rmdir((AdminDir() + "/info").c_str());
    rmdir(AdminDir().c_str());
}

void MakeAdminDir() {
    const std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = base + "/linkscope-fuzz-dpkg.XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr || mkdir((pattern + "/info").c_str(), 0700) != 0) {
        std::abort();
    }
    AdminDir() = pattern;
    // Both names must be made before the handler is registered, so they outlive it at exit.
    LastListPath().clear();
    std::atexit(RemoveAdminDir);
}

void WriteFile(const std::string& path, std::string_view bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::abort();
    }
    while (!bytes.empty()) {
        const ssize_t wrote = write(fd, bytes.data(), bytes.size());
        if (wrote <= 0) {
            std::abort();
        }
        bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
    close(fd);
}

// Keeps the name a plain file name in the info folder, whatever bytes the input holds.
std::string ListFileName(std::string_view first_line) {
    std::string name;
    for (const char c : first_line.substr(0, 64)) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                             (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == ':';
        if (allowed) {
            name += c;
        }
    }
    return (name.empty() ? "pkg" : name) + ".list";
}

std::vector<std::string> PathsToLookUp(std::string_view list) {
    std::vector<std::string> paths = {"/bin/sh", "/usr/bin/linkscope-fuzz"};
    while (!list.empty() && paths.size() < 6) {
        const std::size_t end = std::min(list.find('\n'), list.size());
        const std::string_view line = list.substr(0, end);
        if (line.starts_with('/')) {
            paths.emplace_back(line);
            // The /usr-merged twin goes through the alias lookup.
            paths.push_back(line.starts_with("/usr/") ? std::string(line.substr(4))
                                                      : "/usr" + std::string(line));
        }
        list.remove_prefix(std::min(end + 1, list.size()));
    }
    return paths;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (AdminDir().empty()) {
        MakeAdminDir();
    }
    const std::string& admin_dir = AdminDir();
    std::string& last_list_path = LastListPath();

    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find(kSeparator);
    const std::string_view status = input.substr(0, split);
    const std::string_view list =
        split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

    const std::string list_path =
        admin_dir + "/info/" + ListFileName(list.substr(0, list.find('\n')));
    if (!last_list_path.empty() && last_list_path != list_path) {
        unlink(last_list_path.c_str());
    }
    last_list_path = list_path;
    WriteFile(admin_dir + "/status", status);
    WriteFile(list_path, list);

    PackageIndex index(admin_dir);
    for (const std::string& path : PathsToLookUp(list)) {
        const VersionStrings texts = index.Lookup(path);
        if (texts.description.empty() && !texts.company.empty()) {
            std::abort();
        }
        // A second look must give the same answer, from the cache this time.
        const VersionStrings again = index.Lookup(path);
        if (again.description != texts.description || again.company != texts.company) {
            std::abort();
        }
    }
    return 0;
}
