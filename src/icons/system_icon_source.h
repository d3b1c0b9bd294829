#pragma once

#include <QIcon>
#include <string>

// The platform's icons for files: a file path maps to a "system index" shared by every list of
// every size, and each index hands out one icon that can be drawn at any size. Lists borrow these
// icons and copy what they show, so the source keeps each icon for as long as the process runs.
class SystemIconSource {
  public:
    virtual ~SystemIconSource() = default;

    // The system index of the icon shown for the file, or -1 when there is none. Answered from
    // the path alone: the file is never opened and need not exist.
    virtual int SystemIconIndexOfFile(const std::string& path) = 0;

    // The icon at a system index; null when the index names no icon.
    virtual QIcon SystemIcon(int system_index) = 0;
};

// The running platform's source, one per process so that its indexes mean the same everywhere.
SystemIconSource& PlatformSystemIconSource();
