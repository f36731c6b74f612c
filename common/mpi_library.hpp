// The first line of MPI_Get_library_version, trimmed: which MPI library a
// program runs on, for the header of its output; and the version number in
// it, for reports.
#pragma once

#include <mpi.h>

#include <regex>
#include <string>

namespace a6 {

inline std::string libraryVersion() {
    char version[MPI_MAX_LIBRARY_VERSION_STRING];
    int length = 0;
    MPI_Get_library_version(version, &length);
    std::string text(version, static_cast<std::size_t>(length));
    text = text.substr(0, text.find('\n'));
    while (!text.empty() && (text.back() == ' ' || text.back() == ',' || text.back() == '\0')) {
        text.pop_back();
    }
    return text;
}

// "4.1.4" of "Open MPI v4.1.4, package: ...", "4.0.2" of "MPICH Version:
// 4.0.2", "5.1.0a1" of a snapshot's; empty when the line has none.
inline std::string versionNumber(const std::string& library) {
    static const std::regex number("(^|[^A-Za-z0-9.])v?([0-9]+\\.[0-9]+(\\.[0-9]+)?[a-z0-9]*)");
    std::smatch match;
    return std::regex_search(library, match, number) ? match[2].str() : "";
}

// "Open MPI 4.1.4" of "Open MPI v4.1.4, package: ...", "MPICH 4.0.2" of
// "MPICH Version: 4.0.2": the name before the version number and the
// number, for lines too short for the whole first line (progress); the
// line itself when it has no number.
inline std::string libraryName(const std::string& library) {
    const std::string number = versionNumber(library);
    if (number.empty()) {
        return library;
    }
    static const std::regex before("^(.*?)[ \\t:]*(Version:?)?[ \\t]*v?$");
    const std::string head = library.substr(0, library.find(number));
    std::smatch match;
    const std::string name = std::regex_match(head, match, before) ? match[1].str() : head;
    return name.empty() ? number : name + " " + number;
}

}  // namespace a6
