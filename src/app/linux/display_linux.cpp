#include <cstdlib>
#include <initializer_list>

#include "display.h"

// Qt would abort with a long message when it finds no display server; a named platform (such as
// offscreen) is the user's choice and is left to Qt.
bool DisplayAvailable() {
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            return true;
        }
    }
    return false;
}
