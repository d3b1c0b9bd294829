#include "display.h"

// A Windows GUI program always starts on a desktop, even in a session nobody looks at.
bool DisplayAvailable() {
    return true;
}
