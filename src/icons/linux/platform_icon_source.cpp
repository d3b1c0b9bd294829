#include <QCoreApplication>
#include <cstdlib>

#include "desktop_icon_source.h"
#include "xdg_data_dirs.h"

namespace {

// What a login shell would use when PATH is missing from the environment.
constexpr char kDefaultSearchPath[] =
    "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";

DesktopIconSource& Instance() {
    static DesktopIconSource source = [] {
        const char* path = std::getenv("PATH");
        // Icons hold GUI resources that must not outlive the application object, while this
        // source lives until the process exits.
        qAddPostRoutine([] { Instance().ReleaseIcons(); });
        return DesktopIconSource(XdgDataDirsFromEnvironment(),
                                 path != nullptr ? path : kDefaultSearchPath);
    }();
    return source;
}

}  // namespace

SystemIconSource& PlatformSystemIconSource() {
    return Instance();
}
