#pragma once

#include <string>

// Returns `text` with every "$V$" (the V in either case) replaced by `version`, scanning left to
// right without overlap; the inserted version is never scanned again. Never throws on a failed
// replacement: the text then comes back unchanged.
std::string ReplaceVersionTag(const std::string& text, const std::string& version);
