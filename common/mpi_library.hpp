// The first line of MPI_Get_library_version, trimmed: which MPI library a
// program runs on, for the header of its output.
#pragma once

#include <mpi.h>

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

}  // namespace a6
