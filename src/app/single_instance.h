#pragma once

#include <memory>
#include <string>

// Marks this process as the running instance of the program for the current user. Create it
// once at start and keep it for the life of the process: the system drops the mark when the
// process ends, however it ends (also when it is killed), so no stale mark can block a later
// start. Child processes started by the program do not inherit it.
class SingleInstanceMarker {
  public:
    explicit SingleInstanceMarker(std::string name = "OrvoLinkscope");
    ~SingleInstanceMarker();
    SingleInstanceMarker(const SingleInstanceMarker&) = delete;
    SingleInstanceMarker& operator=(const SingleInstanceMarker&) = delete;

    // True when another live process of this user held a mark of this name first. When the
    // mark cannot be set for any other reason this is false: the program then runs as if no
    // other instance existed.
    bool AnotherInstanceRuns() const { return another_instance_runs_; }

  private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
    bool another_instance_runs_ = false;
};
