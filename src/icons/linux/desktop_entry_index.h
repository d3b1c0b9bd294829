#pragma once

#include <sys/types.h>

#include <ctime>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// Which desktop entry belongs to an executable file, answered from the .desktop files in the
// applications/ folders of the XDG data folders. The index is built at first use and rebuilt
// only when one of those folders changes, so a lookup costs a few stat calls and a hash probe.
class DesktopEntryIndex {
  public:
    // data_dirs in order of precedence; search_path is a PATH value for Exec programs that are
    // given by name.
    DesktopEntryIndex(std::vector<std::string> data_dirs, std::string search_path);

    // Builds the index if it was never built or a folder changed since; true when it did.
    bool Refresh();

    // The Icon value of the entry whose Exec program is the file, compared as given and after
    // resolving symbolic links on both sides. Nullopt when no entry runs the file.
    std::optional<std::string> IconOf(const std::string& file_path) const;

  private:
    struct FolderStamp {
        std::string path;
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        timespec modified{};

        bool SameAs(const FolderStamp& other) const;
    };
    struct Match {
        std::string icon;
        bool displayed = true;
    };
    using MatchMap = std::unordered_map<std::string, Match>;

    static FolderStamp StampOf(const std::string& path);
    void Build();
    void ScanFolder(const std::string& folder, const std::string& id_prefix, int depth,
                    std::unordered_set<std::string>& seen_ids);
    void AddEntry(const std::string& file);
    std::optional<std::string> ResolveProgram(const std::string& program) const;
    static void Offer(MatchMap& map, const std::string& key, const Match& match);

    std::vector<std::string> data_dirs_;
    std::string search_path_;
    bool built_ = false;
    std::vector<FolderStamp> stamps_;
    MatchMap by_program_;
    MatchMap by_real_program_;
};
