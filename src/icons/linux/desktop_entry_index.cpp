#include "desktop_entry_index.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

#include "desktop_entry.h"

namespace fs = std::filesystem;

namespace {

// Desktop files are a few kilobytes even with every translation; anything far bigger is not one.
constexpr std::ptrdiff_t kMaxEntryBytes = 1 << 20;
// Deep enough for any vendor subfolder, shallow enough to end a symbolic link loop.
constexpr int kMaxFolderDepth = 8;

constexpr std::string_view kSuffix = ".desktop";

std::optional<std::string> ReadSmallFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text;
    char chunk[4096];
    while (in) {
        in.read(chunk, sizeof chunk);
        text.append(chunk, static_cast<std::size_t>(in.gcount()));
        if (std::ssize(text) > kMaxEntryBytes) {
            return std::nullopt;
        }
    }
    if (in.bad() || (!in.eof() && in.fail())) {
        return std::nullopt;
    }
    return text;
}

std::optional<std::string> RealPath(const std::string& path) {
    std::error_code error;
    fs::path real = fs::canonical(path, error);
    if (error) {
        return std::nullopt;
    }
    return real.string();
}

bool IsExecutableFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

bool DesktopEntryIndex::FolderStamp::SameAs(const FolderStamp& other) const {
    return path == other.path && exists == other.exists && device == other.device &&
           inode == other.inode && modified.tv_sec == other.modified.tv_sec &&
           modified.tv_nsec == other.modified.tv_nsec;
}

DesktopEntryIndex::DesktopEntryIndex(std::vector<std::string> data_dirs, std::string search_path)
    : data_dirs_(std::move(data_dirs)), search_path_(std::move(search_path)) {}

bool DesktopEntryIndex::Refresh() {
    const bool current = built_ && std::ranges::all_of(stamps_, [](const FolderStamp& stamp) {
                             return stamp.SameAs(StampOf(stamp.path));
                         });
    if (current) {
        return false;
    }
    Build();
    return true;
}

std::optional<std::string> DesktopEntryIndex::IconOf(const std::string& file_path) const {
    const std::optional<std::string> real = RealPath(file_path);
    // Exact names first, so an entry naming this very path beats one that only reaches it
    // through a link.
    for (const MatchMap* map : {&by_program_, &by_real_program_}) {
        for (const std::string* key : {&file_path, real ? &*real : nullptr}) {
            if (key == nullptr) {
                continue;
            }
            if (const auto found = map->find(*key); found != map->end()) {
                return found->second.icon;
            }
        }
    }
    return std::nullopt;
}

DesktopEntryIndex::FolderStamp DesktopEntryIndex::StampOf(const std::string& path) {
    FolderStamp stamp{.path = path};
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        stamp.exists = true;
        stamp.device = info.st_dev;
        stamp.inode = info.st_ino;
        stamp.modified = info.st_mtim;
    }
    return stamp;
}

void DesktopEntryIndex::Build() {
    stamps_.clear();
    by_program_.clear();
    by_real_program_.clear();
    // Desktop file IDs already taken by a folder of higher precedence, hidden ones included:
    // that is how a user's copy overrides or deletes a system entry.
    std::unordered_set<std::string> seen_ids;
    for (const std::string& data_dir : data_dirs_) {
        ScanFolder(data_dir + "/applications", "", 0, seen_ids);
    }
    built_ = true;
}

void DesktopEntryIndex::ScanFolder(const std::string& folder, const std::string& id_prefix,
                                   int depth, std::unordered_set<std::string>& seen_ids) {
    // Stamped before reading, so a change made during the scan shows at the next Refresh.
    stamps_.push_back(StampOf(folder));
    if (!stamps_.back().exists) {
        return;
    }
    std::error_code error;
    std::vector<fs::directory_entry> children;
    for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
         !error && it != fs::directory_iterator(); it.increment(error)) {
        children.push_back(*it);
    }
    // Directory order is arbitrary; sorting makes the winner among equals the same every time.
    std::ranges::sort(children, {}, [](const fs::directory_entry& child) { return child.path(); });

    for (const fs::directory_entry& child : children) {
        const std::string name = child.path().filename().string();
        std::error_code kind_error;
        if (child.is_directory(kind_error)) {
            if (depth < kMaxFolderDepth) {
                ScanFolder(child.path().string(), id_prefix + name + "-", depth + 1, seen_ids);
            }
            continue;
        }
        if (!name.ends_with(kSuffix) || !child.is_regular_file(kind_error)) {
            continue;
        }
        if (seen_ids.insert(id_prefix + name).second) {
            AddEntry(child.path().string());
        }
    }
}

void DesktopEntryIndex::AddEntry(const std::string& file) {
    const std::optional<std::string> text = ReadSmallFile(file);
    if (!text) {
        return;
    }
    const std::optional<DesktopEntry> entry = ParseDesktopEntry(*text);
    if (!entry || entry->hidden || entry->type != "Application" || entry->icon.empty()) {
        return;
    }
    const std::optional<std::string> program = ResolveProgram(ExecProgram(entry->exec));
    if (!program) {
        return;
    }
    const Match match{.icon = entry->icon, .displayed = !entry->no_display};
    Offer(by_program_, *program, match);
    if (const std::optional<std::string> real = RealPath(*program); real && *real != *program) {
        Offer(by_real_program_, *real, match);
    }
}

std::optional<std::string> DesktopEntryIndex::ResolveProgram(const std::string& program) const {
    if (program.starts_with('/')) {
        return program;
    }
    // A relative path with a slash depends on a working folder no launcher promises.
    if (program.empty() || program.find('/') != std::string::npos) {
        return std::nullopt;
    }
    std::string_view dirs = search_path_;
    while (!dirs.empty()) {
        const std::size_t colon = dirs.find(':');
        const std::string_view dir = dirs.substr(0, colon);
        dirs.remove_prefix(colon == std::string_view::npos ? dirs.size() : colon + 1);
        // An empty or relative PATH entry means the working folder, which says nothing here.
        if (!dir.starts_with('/')) {
            continue;
        }
        std::string candidate = std::string(dir) + "/" + program;
        if (IsExecutableFile(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

void DesktopEntryIndex::Offer(MatchMap& map, const std::string& key, const Match& match) {
    // Earlier entries take precedence, except that an entry shown in menus beats one hidden
    // from them: the visible one is the application, the other usually a helper of it.
    const auto [it, inserted] = map.try_emplace(key, match);
    if (!inserted && !it->second.displayed && match.displayed) {
        it->second = match;
    }
}
