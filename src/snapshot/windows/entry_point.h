#pragma once

#include "windows_api.h"

// A module's export as a typed function pointer, or nullptr when the module or the export is
// missing, so that the caller can do nothing instead of failing to load.
template <typename FunctionPointer>
FunctionPointer FindEntryPoint(HMODULE module, const char* name) {
    if (module == nullptr) {
        return nullptr;
    }
    // Through void (*)(), which -Wcast-function-type accepts as the generic function pointer.
    return reinterpret_cast<FunctionPointer>(
        reinterpret_cast<void (*)()>(::GetProcAddress(module, name)));
}
