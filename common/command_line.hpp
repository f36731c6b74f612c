// CLI11's parse of a program's command line, as every program here reports
// it: true when it parsed; otherwise help holds the help text (--help was
// asked for) or error the one-line reason.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace a6 {

inline bool parseCommandLine(CLI::App& app, int argc, char** argv, std::string& help,
                             std::string& error) {
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        help = app.help();
        return false;
    } catch (const CLI::ParseError& e) {
        error = e.what();
        return false;
    }
    return true;
}

}  // namespace a6
