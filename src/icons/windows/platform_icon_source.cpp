#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <memory>
#include <string>
#include <type_traits>

#include "system_icon_source.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

namespace {

struct IconDestroyer {
    void operator()(HICON icon) const { ::DestroyIcon(icon); }
};
using UniqueIcon = std::unique_ptr<std::remove_pointer_t<HICON>, IconDestroyer>;

// The shell's own list, shared by the whole process: it is borrowed, never destroyed.
HIMAGELIST SystemImageList(UINT size_flag) {
    SHFILEINFOA info{};
    return reinterpret_cast<HIMAGELIST>(
        ::SHGetFileInfoA("", 0, &info, sizeof info, SHGFI_SYSICONINDEX | size_flag));
}

// The shell's system image lists: one index names the same icon in the small and in the large
// list, so a copy can be taken at either size from the index of one lookup.
class ShellIconSource final : public SystemIconSource {
  public:
    ShellIconSource()
        : small_list_(SystemImageList(SHGFI_SMALLICON)),
          large_list_(SystemImageList(SHGFI_LARGEICON)) {}

    // From the name and a plain file's attribute alone, so the file is never opened: a lookup
    // costs no disk access however often the list repaints.
    int SystemIconIndexOfFile(const std::string& path) override {
        SHFILEINFOA info{};
        const DWORD_PTR found =
            ::SHGetFileInfoA(path.c_str(), FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                             SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES | SHGFI_SMALLICON);
        return found == 0 ? -1 : info.iIcon;
    }

    // Both sizes, so that a list of either size gets a drawn, not a scaled, image.
    QIcon SystemIcon(int system_index) override {
        QIcon icon;
        if (system_index < 0) {
            return icon;
        }
        for (const HIMAGELIST list : {small_list_, large_list_}) {
            if (list == nullptr || system_index >= ::ImageList_GetImageCount(list)) {
                continue;
            }
            // A copy of the list's image, which is ours to destroy once Qt has copied it again.
            const UniqueIcon copy(::ImageList_GetIcon(list, system_index, ILD_NORMAL));
            if (!copy) {
                continue;
            }
            const QImage image = QImage::fromHICON(copy.get());
            if (!image.isNull()) {
                icon.addPixmap(QPixmap::fromImage(image));
            }
        }
        return icon;
    }

  private:
    HIMAGELIST small_list_;
    HIMAGELIST large_list_;
};

}  // namespace

SystemIconSource& PlatformSystemIconSource() {
    static ShellIconSource source;
    return source;
}
