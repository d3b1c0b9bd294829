#include "row_commands.h"

// Compiled HTML help, which Windows opens with its own help viewer.
std::string_view HelpFileName() {
    return "LinkscopeHelp.chm";
}
