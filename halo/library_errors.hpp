// The library's errors on the exchange's communicators and windows, kept
// rather than fatal: a handler in place of MPI_ERRORS_ARE_FATAL that, like
// MPI_ERRORS_RETURN, lets the failing call return, and remembers the
// library's words for the first error this rank met. A case whose call
// failed is then reported "could not run: <the library's words>" and the
// run goes on. The graphs and windows the modes make from a communicator
// that keeps its errors keep theirs too (modes.cpp).
#pragma once

#include <mpi.h>

#include <string>

namespace halo {

void keepErrors(MPI_Comm comm);
void keepWindowErrors(MPI_Win window);
// Whether comm's errors are kept (keepErrors was called on it or on the
// communicator it was made from).
bool keepsErrors(MPI_Comm comm);

// The first error this rank met since the last call, in the library's
// words on one line; empty when none.
std::string takeError();

}  // namespace halo
