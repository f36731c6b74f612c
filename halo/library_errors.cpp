#include "library_errors.hpp"

namespace halo {

namespace {

std::string first;  // the first error not yet taken

void keep(int code) {
    if (!first.empty()) {
        return;
    }
    char text[MPI_MAX_ERROR_STRING] = {};
    int length = 0;
    if (MPI_Error_string(code, text, &length) != MPI_SUCCESS) {
        first = "error code " + std::to_string(code);
        return;
    }
    // MPICH's words are a stack of lines, "Other MPI error, error stack:"
    // then one per frame: one line of them, runs of padding squeezed.
    for (int k = 0; k < length && text[k] != '\0'; ++k) {
        const char c = text[k] == '\n' ? ' ' : text[k];
        if (!(c == ' ' && (first.empty() || first.back() == ' '))) {
            first += c;
        }
    }
    while (!first.empty() && first.back() == ' ') {
        first.pop_back();
    }
    if (first.empty()) {
        first = "error code " + std::to_string(code);
    }
}

void onComm(MPI_Comm*, int* code, ...) {
    keep(*code);
}
void onWindow(MPI_Win*, int* code, ...) {
    keep(*code);
}

MPI_Errhandler commHandler() {
    static MPI_Errhandler h = [] {
        MPI_Errhandler made;
        MPI_Comm_create_errhandler(onComm, &made);
        return made;
    }();
    return h;
}

}  // namespace

void keepErrors(MPI_Comm comm) {
    MPI_Comm_set_errhandler(comm, commHandler());
}

void keepWindowErrors(MPI_Win window) {
    static MPI_Errhandler h = [] {
        MPI_Errhandler made;
        MPI_Win_create_errhandler(onWindow, &made);
        return made;
    }();
    MPI_Win_set_errhandler(window, h);
}

bool keepsErrors(MPI_Comm comm) {
    MPI_Errhandler h;
    MPI_Comm_get_errhandler(comm, &h);
    const bool kept = h == commHandler();
    MPI_Errhandler_free(&h);
    return kept;
}

std::string takeError() {
    std::string taken;
    taken.swap(first);
    return taken;
}

}  // namespace halo
