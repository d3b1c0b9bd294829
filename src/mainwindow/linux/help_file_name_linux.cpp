#include "row_commands.h"

// A web page, because every Linux desktop has a browser to open it with.
std::string_view HelpFileName() {
    return "LinkscopeHelp.html";
}
