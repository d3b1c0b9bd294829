#pragma once

// The project's own addresses, in one place: the home page, the download page and the contact
// link of the main window.
inline constexpr const char* kHomePageUrl = "https://orvolinkscope.org/";
inline constexpr const char* kUpdatePageUrl = "https://orvolinkscope.org/download/";
inline constexpr const char* kContactAddress = "support@orvolinkscope.org";
