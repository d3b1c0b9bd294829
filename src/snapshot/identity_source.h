#pragma once

#include <cstdint>
#include <string>

#include "process_identity.h"

// The per-process lookups a snapshot needs, behind one interface so that tests can supply them.
class ProcessIdentitySource {
  public:
    virtual ~ProcessIdentitySource() = default;

    virtual ProcessSnapshot TakeProcessSnapshot() = 0;
    virtual std::string GetProcessFilePath(uint32_t pid) = 0;
    virtual VersionStrings GetFileVersionStrings(const std::string& file_name) = 0;
};

// The lookups of the running system.
class SystemProcessIdentity final : public ProcessIdentitySource {
  public:
    ProcessSnapshot TakeProcessSnapshot() override { return ::TakeProcessSnapshot(); }
    std::string GetProcessFilePath(uint32_t pid) override { return ::GetProcessFilePath(pid); }
    VersionStrings GetFileVersionStrings(const std::string& file_name) override {
        VersionStrings strings;
        ::GetFileVersionStrings(file_name, strings.company, strings.description);
        return strings;
    }
};
