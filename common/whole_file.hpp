// A file written whole or not at all: the text goes into a file beside it,
// renamed over it once complete, so that a reader, or a run cut short by a
// signal or a crash, finds either the previous file or the new one, never
// half of it.
#pragma once

#include <string>

namespace a6 {

// Empty on success, else why not (the system's words).
std::string writeWhole(const std::string& path, const std::string& text);

// Whether path can be written there, tried without touching it (a file
// beside it made and removed): empty if so, else why not.
std::string cannotWrite(const std::string& path);

}  // namespace a6
