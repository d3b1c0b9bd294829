/*
 * Hands out indexes in load order. IndexOf loads a name once and appends a slot for it, and Icon
 * reloads a slot that ReleaseIcons has emptied.
 */
#include "icon_registry.h"

#include <utility>

IconRegistry::IconRegistry(Loader loader) : loader_(std::move(loader)) {}

int IconRegistry::IndexOf(const std::string& name) {
    if (const auto found = index_of_name_.find(name); found != index_of_name_.end()) {
        return found->second;
    }
    QIcon icon = loader_(name);
    if (icon.isNull()) {
        return -1;
    }
    // The index is the slot's position, so slots are only appended and are never erased or moved.
    const int index = static_cast<int>(slots_.size());
    slots_.push_back({name, std::move(icon)});
    index_of_name_.emplace(name, index);
    return index;
}

QIcon IconRegistry::Icon(int index) {
    if (index < 0 || index >= static_cast<int>(slots_.size())) {
        return {};
    }
    Slot& slot = slots_[static_cast<std::size_t>(index)];
    if (slot.icon.isNull()) {
        // If the reload fails, the slot stays null and null is returned; the next call tries
        // again.
        slot.icon = loader_(slot.name);
    }
    return slot.icon;
}

void IconRegistry::ReleaseIcons() {
    for (Slot& slot : slots_) {
        slot.icon = QIcon();
    }
}
