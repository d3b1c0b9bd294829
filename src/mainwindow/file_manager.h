#pragma once

#include <functional>
#include <string>

// Told once, from the event loop, how a file-manager request ended: true when the file manager
// took it, false when the folder holding the file was opened instead.
using FileManagerDone = std::function<void(bool file_manager_answered)>;

// Shows the file selected in its folder in the desktop's file manager; when no file manager
// answers, opens the folder. Returns at once: the window never waits for the file manager.
void ShowFileInFileManager(const std::string& path, FileManagerDone done = {});

// Opens the file manager's properties of the file; when no file manager answers, opens the
// folder holding it. Returns at once, like ShowFileInFileManager.
void ShowFileProperties(const std::string& path, FileManagerDone done = {});

// Opens a local document (an absolute path) or a web or mail address with the desktop's default
// program. False when it is neither or nothing could open it.
bool OpenDocument(const std::string& path_or_url);
