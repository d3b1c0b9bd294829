#include <cstdio>
#include <string_view>

#include "package_index.h"
#include "proc_dir.h"
#include "process_identity.h"

namespace {

// The kernel marks the link of an executable replaced on disk (an upgrade while running); the
// mark is not part of the path.
std::string WithoutDeletedMark(std::string path) {
    constexpr std::string_view kMark = " (deleted)";
    if (path.size() > kMark.size() && std::string_view(path).ends_with(kMark)) {
        path.resize(path.size() - kMark.size());
    }
    return path;
}

std::string BaseName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::optional<std::string> ExePathAt(int proc_fd, const char* pid_name) {
    char exe_link[32];
    std::snprintf(exe_link, sizeof exe_link, "%s/exe", pid_name);
    auto path = ReadLinkAt(proc_fd, exe_link);
    if (!path || path->empty()) {
        return std::nullopt;
    }
    return WithoutDeletedMark(std::move(*path));
}

// The kernel keeps only the first 15 bytes of a process name. When that is all we may read (the
// executable link belongs to another user), the first command-line word gives the whole name
// back if it begins with the short one.
std::string NameWithoutExeLink(int proc_fd, const char* pid_name) {
    char path[32];
    std::snprintf(path, sizeof path, "%s/comm", pid_name);
    std::string comm = ReadSmallFileAt(proc_fd, path).value_or(std::string());
    if (!comm.empty() && comm.back() == '\n') {
        comm.pop_back();
    }
    constexpr std::size_t kKernelNameLimit = 15;
    if (comm.size() != kKernelNameLimit) {
        return comm;
    }
    std::snprintf(path, sizeof path, "%s/cmdline", pid_name);
    const std::string cmdline = ReadSmallFileAt(proc_fd, path).value_or(std::string());
    const std::string first_word = BaseName(cmdline.substr(0, cmdline.find('\0')));
    return std::string_view(first_word).starts_with(comm) ? first_word : comm;
}

}  // namespace

ProcessSnapshot TakeProcessSnapshot() {
    DirStream proc(UniqueFd(::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
    if (!proc.Valid()) {
        return ProcessSnapshot();
    }
    std::vector<ProcessSnapshot::Entry> entries;
    while (const char* name = proc.Next()) {
        const auto pid = PidOfEntryName(name);
        if (!pid) {
            continue;
        }
        const auto exe_path = ExePathAt(proc.Fd(), name);
        entries.push_back(
            {*pid, exe_path ? BaseName(*exe_path) : NameWithoutExeLink(proc.Fd(), name)});
    }
    return ProcessSnapshot(std::move(entries));
}

std::string GetProcessFilePath(uint32_t pid) {
    char pid_path[24];
    std::snprintf(pid_path, sizeof pid_path, "/proc/%u", pid);
    return ExePathAt(AT_FDCWD, pid_path).value_or(std::string());
}

void GetFileVersionStrings(const std::string& file_name, std::string& company,
                           std::string& description) {
    company.clear();
    description.clear();
    if (file_name.empty()) {
        return;
    }
    // One index for the whole process, so it is built once and kept while the database stands.
    static PackageIndex index;
    VersionStrings strings = index.Lookup(file_name);
    company = std::move(strings.company);
    description = std::move(strings.description);
}

std::string SystemProgramsDirectory() { return "/usr/sbin"; }
