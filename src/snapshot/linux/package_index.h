#pragma once

#include <memory>
#include <string>

#include "process_identity.h"

// Answers "which installed package owns this file" from the dpkg database, giving the package's
// one-line description and its maker (Origin, else the maintainer's name). The index is built
// at the first lookup and rebuilt only when the database changes.
class PackageIndex {
public:
    explicit PackageIndex(std::string admin_dir = "/var/lib/dpkg");
    ~PackageIndex();
    PackageIndex(const PackageIndex&) = delete;
    PackageIndex& operator=(const PackageIndex&) = delete;

    // Both texts empty when no installed package owns the file or the database cannot be read.
    VersionStrings Lookup(const std::string& file_path);

private:
    struct State;
    std::string admin_dir_;
    std::unique_ptr<State> state_;
};
