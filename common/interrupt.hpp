// SIGINT and SIGTERM end a program at once, saying so: "PROGRAM:
// interrupted while WHAT" on standard error (from the rank that speaks),
// status 128 + the signal (130, 143). A bound on what it is doing ends it
// the same way when that never completes: "PROGRAM: hung: no completion in
// S s while WHAT", status 1. What it writes goes aside and is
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

// From now on, a process still inside the same nowDoing after seconds ends
// as above (a blocking call that never returns included: the signal comes
// from the system's timer). said: the bound the message names, which the
// ranks that do not speak set a little above seconds so that the one that
// speaks ends first. 0 takes the bound away.
void boundDoing(unsigned seconds, unsigned said);

}  // namespace a6
