// SIGINT and SIGTERM end a program at once, saying so: "PROGRAM:
// interrupted while WHAT" on standard error (from the rank that speaks),
// status 128 + the signal (130, 143). What it writes goes aside and is
// renamed when whole (whole_file.hpp), so the files of a previous run are
// left as they were.
#pragma once

#include <string>

namespace a6 {

// Installs the handlers; speak: this process says what it was doing.
void endOnInterrupt(const char* program, bool speak);

// What the program is doing now, for that message ("running case
// sendrecv vector"); at most 255 bytes are kept.
void nowDoing(const std::string& what);

}  // namespace a6
