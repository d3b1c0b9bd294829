#include "package_index.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <numeric>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// Big enough that most .list files arrive in one read, small enough to keep around for good.
constexpr std::size_t kReadChunk = 64 * 1024;

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

  private:
    int fd_;
};

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

int OpenForReading(const std::string& path, int dir_fd = AT_FDCWD) {
    int fd;
    do {
        fd = ::openat(dir_fd, path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Calls on_line with each line (without its '\n') until it returns false. Reads in chunks into
// the caller's buffer so a big file never has to fit in memory at once; the buffer only grows
// for a single line longer than it. False when reading failed.
template <typename OnLine>
bool ForEachLine(int fd, std::vector<char>& buffer, OnLine&& on_line) {
    if (buffer.size() < kReadChunk) {
        buffer.resize(kReadChunk);
    }
    std::size_t filled = 0;  // bytes of an unfinished line kept at the front of the buffer
    for (;;) {
        if (filled == buffer.size()) {
            buffer.resize(buffer.size() * 2);
        }
        const ssize_t got = ::read(fd, buffer.data() + filled, buffer.size() - filled);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (got == 0) {
            break;
        }
        const char* base = buffer.data();
        const std::size_t end = filled + static_cast<std::size_t>(got);
        std::size_t line_start = 0;
        // The kept bytes hold no '\n', so the search starts at the fresh ones.
        std::size_t scan = filled;
        while (const void* found = std::memchr(base + scan, '\n', end - scan)) {
            const auto newline = static_cast<std::size_t>(static_cast<const char*>(found) - base);
            if (!on_line(std::string_view(base + line_start, newline - line_start))) {
                return true;
            }
            line_start = scan = newline + 1;
        }
        filled = end - line_start;
        std::memmove(buffer.data(), base + line_start, filled);
    }
    if (filled > 0) {
        on_line(std::string_view(buffer.data(), filled));
    }
    return true;
}

// A 64-bit hash eating eight bytes per step (xxHash-style rounds): the build hashes every line
// of every .list file, so byte-at-a-time hashing would dominate the build time.
uint64_t HashPath(std::string_view text) {
    constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
    constexpr uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;
    constexpr uint64_t kPrime3 = 0x165667B19E3779F9ull;
    uint64_t hash = kPrime3 + text.size() * kPrime1;
    const auto mix_in = [&hash](uint64_t word) {
        word = std::rotl(word * kPrime2, 31) * kPrime1;
        hash = std::rotl(hash ^ word, 27) * kPrime1 + kPrime3;
    };
    std::size_t pos = 0;
    for (; pos + 8 <= text.size(); pos += 8) {
        uint64_t word;
        std::memcpy(&word, text.data() + pos, 8);
        mix_in(word);
    }
    if (pos < text.size()) {
        uint64_t word = 0;  // the length in the seed tells "ab" from "ab\0"
        std::memcpy(&word, text.data() + pos, text.size() - pos);
        mix_in(word);
    }
    hash ^= hash >> 33;
    hash *= kPrime2;
    hash ^= hash >> 29;
    hash *= kPrime3;
    hash ^= hash >> 32;
    return hash;
}

std::string_view Trim(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r";
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

// Field names are ASCII letters, for which setting bit 5 folds case.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return (x | 0x20) == (y | 0x20);
           });
}

// dpkg's Status is "want flag status"; only the third word says whether the files are there.
bool IsInstalled(std::string_view status) {
    std::size_t pos = 0;
    std::string_view word;
    for (int i = 0; i < 3; ++i) {
        const auto start = status.find_first_not_of(" \t", pos);
        if (start == std::string_view::npos) {
            return false;
        }
        const auto stop = std::min(status.find_first_of(" \t", start), status.size());
        word = status.substr(start, stop - start);
        pos = stop;
    }
    return word == "installed";
}

// The stanza fields that matter, collected while the status file is read line by line.
struct Stanza {
    std::string package;
    std::string status;
    std::string architecture;
    std::string description;
    std::string origin;
    std::string maintainer;

    void Clear() { *this = Stanza(); }
    VersionStrings Texts() const {
        if (description.empty()) {
            return {};
        }
        std::string_view company = origin;
        if (company.empty()) {
            const std::string_view name = maintainer;
            company = Trim(name.substr(0, name.find('<')));
        }
        return {description, std::string(company)};
    }
};

// Installed packages' texts, found by "name:arch" first and by bare name as a fallback.
struct InstalledPackages {
    std::vector<VersionStrings> texts;
    std::unordered_map<std::string, std::size_t> by_name_and_arch;
    std::unordered_map<std::string, std::size_t> by_name;

    void Add(const Stanza& stanza) {
        if (stanza.package.empty() || !IsInstalled(stanza.status)) {
            return;
        }
        const std::size_t index = texts.size();
        texts.push_back(stanza.Texts());
        if (!stanza.architecture.empty()) {
            by_name_and_arch.try_emplace(stanza.package + ':' + stanza.architecture, index);
        }
        by_name.try_emplace(stanza.package, index);
    }

    const VersionStrings* Find(std::string_view name, std::string_view arch) const {
        if (!arch.empty()) {
            const auto it = by_name_and_arch.find(std::string(name) + ':' + std::string(arch));
            if (it != by_name_and_arch.end()) {
                return &texts[it->second];
            }
        }
        const auto it = by_name.find(std::string(name));
        return it == by_name.end() ? nullptr : &texts[it->second];
    }
};

void TakeField(Stanza& stanza, std::string_view line) {
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) {
        return;  // not a field: garbage
    }
    const std::string_view name = line.substr(0, colon);
    const std::string_view value = Trim(line.substr(colon + 1));
    const std::pair<std::string_view, std::string*> fields[] = {
        {"Package", &stanza.package},
        {"Status", &stanza.status},
        {"Architecture", &stanza.architecture},
        {"Description", &stanza.description},
        {"Origin", &stanza.origin},
        {"Maintainer", &stanza.maintainer},
    };
    for (const auto& [field, target] : fields) {
        if (EqualsIgnoringCase(name, field)) {
            target->assign(value);
            return;
        }
    }
}

InstalledPackages ReadStatus(const std::string& path, std::vector<char>& buffer) {
    InstalledPackages packages;
    const FileDescriptor file(OpenForReading(path));
    if (!file.valid()) {
        return packages;
    }
    Stanza stanza;
    ForEachLine(file.get(), buffer, [&](std::string_view line) {
        if (Trim(line).empty()) {
            packages.Add(stanza);
            stanza.Clear();
        } else if (line[0] != ' ' && line[0] != '\t') {
            // Continuation lines are skipped: only a field's first line is ever shown.
            TakeField(stanza, line);
        }
        return true;
    });
    packages.Add(stanza);
    return packages;
}

std::vector<std::string> ListFileNames(DIR* dir) {
    std::vector<std::string> names;
    constexpr std::string_view kSuffix = ".list";
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name.size() > kSuffix.size() && name.ends_with(kSuffix)) {
            names.emplace_back(name);
        }
    }
    return names;
}

// "libc6:amd64.list" -> {"libc6", "amd64"}; "bash.list" -> {"bash", ""}.
std::pair<std::string_view, std::string_view> SplitListName(std::string_view file_name) {
    const std::string_view stem = file_name.substr(0, file_name.size() - 5);
    const auto colon = stem.find(':');
    if (colon == std::string_view::npos) {
        return {stem, {}};
    }
    return {stem.substr(0, colon), stem.substr(colon + 1)};
}

// Merged /usr makes /bin/x and /usr/bin/x the same file while a .list names only one of them.
std::string UsrAlias(std::string_view path) {
    constexpr std::array<std::string_view, 6> kMerged = {"bin",   "sbin",  "lib",
                                                         "lib32", "lib64", "libx32"};
    constexpr std::string_view kUsr = "/usr";
    for (const std::string_view dir : kMerged) {
        const auto matches = [dir](std::string_view text) {
            return text.size() > dir.size() + 1 && text[0] == '/' &&
                   text.substr(1, dir.size()) == dir && text[dir.size() + 1] == '/';
        };
        if (path.starts_with(kUsr) && matches(path.substr(kUsr.size()))) {
            return std::string(path.substr(kUsr.size()));
        }
        if (matches(path)) {
            return std::string(kUsr) + std::string(path);
        }
    }
    return {};
}

struct FileStamp {
    bool present = false;
    int64_t mtime_seconds = 0;
    int64_t mtime_nanoseconds = 0;
    int64_t size = 0;
    uint64_t inode = 0;
    uint64_t device = 0;

    bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return {};
    }
    return {true,
            static_cast<int64_t>(info.st_mtim.tv_sec),
            static_cast<int64_t>(info.st_mtim.tv_nsec),
            static_cast<int64_t>(info.st_size),
            static_cast<uint64_t>(info.st_ino),
            static_cast<uint64_t>(info.st_dev)};
}

struct DatabaseStamp {
    FileStamp status;
    FileStamp info_dir;

    bool operator==(const DatabaseStamp&) const = default;
};

struct Owner {
    std::string list_file;
    VersionStrings texts;
};

// Sorts in place by first dealing the keys into buckets by their top bits (well mixed, as they
// come from the hash), then sorting each small bucket: about twice as fast as std::sort here,
// and unlike a sorted copy it touches no new memory.
void SortHashKeys(std::vector<uint64_t>& keys) {
    constexpr int kBucketBits = 13;
    constexpr std::size_t kBuckets = std::size_t{1} << kBucketBits;
    const auto bucket_of = [](uint64_t key) { return key >> (64 - kBucketBits); };

    std::vector<std::size_t> starts(kBuckets + 1, 0);
    for (const uint64_t key : keys) {
        ++starts[bucket_of(key) + 1];
    }
    std::partial_sum(starts.begin(), starts.end(), starts.begin());
    // Each misplaced key is swapped straight into the next free slot of its own bucket.
    std::vector<std::size_t> next(starts.begin(), starts.end() - 1);
    for (std::size_t bucket = 0; bucket < kBuckets; ++bucket) {
        while (next[bucket] < starts[bucket + 1]) {
            uint64_t key = keys[next[bucket]];
            for (std::size_t home = bucket_of(key); home != bucket; home = bucket_of(key)) {
                std::swap(key, keys[next[home]++]);
            }
            keys[next[bucket]++] = key;
        }
    }
    for (std::size_t bucket = 0; bucket < kBuckets; ++bucket) {
        std::sort(keys.begin() + static_cast<std::ptrdiff_t>(starts[bucket]),
                  keys.begin() + static_cast<std::ptrdiff_t>(starts[bucket + 1]));
    }
}

bool ListContains(const std::string& list_path, std::string_view path, std::vector<char>& buffer) {
    const FileDescriptor file(OpenForReading(list_path));
    if (!file.valid()) {
        return false;
    }
    bool found = false;
    ForEachLine(file.get(), buffer, [&](std::string_view line) {
        found = line == path;
        return !found;
    });
    return found;
}

}  // namespace

struct PackageIndex::State {
    std::mutex mutex;
    bool built = false;
    DatabaseStamp stamp;
    // Ordered by package name, so the first confirmed owner of a path is the smallest name.
    std::vector<Owner> owners;
    // One key per (path, owner): the path hash's high bits over the owner's position in the low
    // owner_bits. Sorted, the keys group each hash's candidates in owner order, and eight bytes
    // per path keep the index small where the path text itself would not be.
    std::vector<uint64_t> keys;
    int owner_bits = 1;
    std::unordered_map<std::string, VersionStrings> cache;
    std::vector<char> buffer;  // reused by every file read

    uint64_t HashBits(std::string_view path) const {
        return HashPath(path) & (~uint64_t{0} << owner_bits);
    }

    void Rebuild(const std::string& admin_dir) {
        owners.clear();
        keys.clear();
        cache.clear();

        const InstalledPackages installed = ReadStatus(admin_dir + "/status", buffer);
        if (installed.texts.empty()) {
            return;
        }
        // Opening relative to the folder spares the kernel a full path walk for each file.
        const DirHandle info_dir(::opendir((admin_dir + "/info").c_str()));
        if (!info_dir) {
            return;
        }
        const int info_fd = ::dirfd(info_dir.get());
        std::vector<std::string> list_files = ListFileNames(info_dir.get());
        std::sort(list_files.begin(), list_files.end(), [](const auto& a, const auto& b) {
            const auto name_a = SplitListName(a).first;
            const auto name_b = SplitListName(b).first;
            return name_a != name_b ? name_a < name_b : a < b;
        });
        std::size_t list_bytes = 0;
        for (std::string& list_file : list_files) {
            const auto [name, arch] = SplitListName(list_file);
            if (const VersionStrings* texts = installed.Find(name, arch)) {
                struct stat info {};
                if (::fstatat(info_fd, list_file.c_str(), &info, 0) == 0) {
                    list_bytes += static_cast<std::size_t>(info.st_size);
                }
                owners.push_back({std::move(list_file), *texts});
            }
        }

        // Paths average about 60 bytes; reserving from the byte count saves the copies and page
        // faults of growing the vector step by step. Unused reserve is never touched, so it
        // costs address space only, and a rebuild reuses the capacity.
        keys.reserve(list_bytes / 48);
        owner_bits = std::max(1, static_cast<int>(std::bit_width(owners.size())));
        for (std::size_t owner = 0; owner < owners.size(); ++owner) {
            IndexListFile(info_fd, owners[owner].list_file, owner);
        }
        SortHashKeys(keys);
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    }

    void IndexListFile(int info_fd, const std::string& list_file, uint64_t owner) {
        const FileDescriptor file(OpenForReading(list_file, info_fd));
        if (!file.valid()) {
            return;
        }
        ForEachLine(file.get(), buffer, [&](std::string_view line) {
            // Looked-up paths are absolute; anything else in a .list is noise.
            if (!line.empty() && line[0] == '/') {
                keys.push_back(HashBits(line) | owner);
            }
            return true;
        });
    }

    // The smallest-named owner whose .list really holds the path, or nullptr. Reading the .list
    // back settles hash collisions exactly.
    const Owner* FindOwner(const std::string& admin_dir, std::string_view path) {
        const uint64_t hash_bits = HashBits(path);
        const uint64_t owner_mask = ~(~uint64_t{0} << owner_bits);
        for (auto it = std::lower_bound(keys.begin(), keys.end(), hash_bits);
             it != keys.end() && (*it & ~owner_mask) == hash_bits; ++it) {
            const Owner& owner = owners[*it & owner_mask];
            if (ListContains(admin_dir + "/info/" + owner.list_file, path, buffer)) {
                return &owner;
            }
        }
        return nullptr;
    }
};

PackageIndex::PackageIndex(std::string admin_dir)
    : admin_dir_(std::move(admin_dir)), state_(std::make_unique<State>()) {}

PackageIndex::~PackageIndex() = default;

VersionStrings PackageIndex::Lookup(const std::string& file_path) {
    if (file_path.empty()) {
        return {};
    }
    try {
        State& state = *state_;
        const std::lock_guard lock(state.mutex);

        // Two stats per lookup are cheap; re-reading 800 .list files is not.
        DatabaseStamp now{StampOf(admin_dir_ + "/status"), StampOf(admin_dir_ + "/info")};
        if (!state.built || now != state.stamp) {
            state.stamp = now;
            state.built = true;
            state.Rebuild(admin_dir_);
        }

        if (const auto cached = state.cache.find(file_path); cached != state.cache.end()) {
            return cached->second;
        }
        const Owner* owner = state.FindOwner(admin_dir_, file_path);
        if (!owner) {
            if (const std::string alias = UsrAlias(file_path); !alias.empty()) {
                owner = state.FindOwner(admin_dir_, alias);
            }
        }
        VersionStrings result = owner ? owner->texts : VersionStrings{};
        state.cache.emplace(file_path, result);
        return result;
    } catch (const std::exception&) {
        // Out of memory while indexing: no answer is better than taking the viewer down.
        return {};
    }
}
