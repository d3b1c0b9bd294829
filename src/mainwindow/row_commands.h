#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "connection_rows.h"

// The name of the help document, looked for beside the executable; each platform has its own
// kind of help document.
std::string_view HelpFileName();

// The fourteen-line text block about one row that the copy command puts on the clipboard: UTF-8,
// every line (the last one too) ended by CR LF so that it pastes as lines on any system.
std::string BuildCopyBlock(const TMyRec& row);

// Puts the row's text block on the system clipboard as plain text, replacing what was there.
// Needs the application object of a GUI program.
void CopyRowToClipboard(const TMyRec& row);

// Rows of processes whose executable could not be read have no file: nothing to end, locate or
// show properties of.
bool RowHasFile(const TMyRec& row);

// True when the executable path, with its ASCII letters a to z upper-cased, contains the
// (already upper-cased) system directory anywhere. A plain substring test: it errs towards asking
// for confirmation more often, never less.
bool IsInSystemDirectory(const std::string& exe_path, const std::string& system_dir_upper);

// Whether a file exists at the path; a folder does not count, a link to a file does.
bool IsExistingFile(const std::string& path);

// The process ID of a row: plain decimal digits naming a possible process (1 to 2^31 - 1).
// Anything else, including signs, spaces and 0, gives nothing, so no command ever acts on it.
std::optional<uint32_t> ParseRowPid(std::string_view text);

// The help document's path in the executable's folder, with or without its trailing slash.
std::string HelpFilePath(const std::string& app_dir);
