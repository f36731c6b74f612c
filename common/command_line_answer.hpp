// What a program does with a command line that asked for help or did not
// parse (command_line.hpp's parseCommandLine fills help and error), without
// CLI11, so that a program's main need not compile it.
#pragma once

#include <iostream>
#include <string>

namespace a6 {

// The help text on standard output, or "PROGRAM: ERROR (see --help)" on
// standard error, from the process that speaks. The exit status (0 or 2),
// or -1 when the command line parsed and the program is to run.
inline int answerCommandLine(const char* program, const std::string& help, const std::string& error,
                             bool speak) {
    if (!help.empty()) {
        if (speak) {
            std::cout << help;
        }
        return 0;
    }
    if (!error.empty()) {
        if (speak) {
            std::cerr << program << ": " << error << " (see --help)" << std::endl;
        }
        return 2;
    }
    return -1;
}

}  // namespace a6
