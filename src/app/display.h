#pragma once

// Whether a window can be shown at all; where it cannot, the program says so in one line.
bool DisplayAvailable();
