#include "image_list_ex.h"

#include <algorithm>

TImageListEx::TImageListEx(QObject* parent, SystemIconSource* source)
    : TImageListEx(QSize(kDefaultSize, kDefaultSize), parent, source) {}

TImageListEx::TImageListEx(QSize image_size, QObject* parent, SystemIconSource* source)
    : TImageList(image_size, parent), source_(source ? *source : PlatformSystemIconSource()) {}

int TImageListEx::IconIndexOfFile(const std::string& path) {
    return IndexOfSystemIcon(source_.SystemIconIndexOfFile(path));
}

int TImageListEx::IndexOfSystemIcon(int system_index) {
    if (system_index < 0) {
        return -1;
    }
    NeedSystemList();
    // Few entries (one per distinct icon shown), so a linear search beats any hashing.
    const auto found = std::ranges::find(*FSystemIndexes, system_index, &CopiedIcon::system_index);
    if (found != FSystemIndexes->end()) {
        return found->image_index;
    }
    const int image_index = AddSystemIcon(system_index);
    // A failed copy is not remembered, so the next request tries again.
    if (image_index >= 0) {
        FSystemIndexes->push_back({system_index, image_index});
    }
    return image_index;
}

int TImageListEx::AddSystemIcon(int system_index) {
    return AddIcon(source_.SystemIcon(system_index));
}

void TImageListEx::NeedSystemList() {
    if (!FSystemIndexes) {
        FSystemIndexes.emplace();
    }
}

void TImageListEx::Loaded() {
    TImageList::Loaded();
    FLoadedCount = Count();
}
