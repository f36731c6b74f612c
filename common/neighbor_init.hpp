// The persistent neighbourhood collectives as this MPI library declares
// them, found by configure (cmake/NeighborInit.cmake, the target
// a6_neighbor_init): A6_NEIGHBOR_INIT(Neighbor_alltoallw_init) names the
// form the program calls, A6_PNEIGHBOR_INIT(...) its profiling entry, for
// a shim. Neither is defined when the library has none.
#pragma once

#include <mpi.h>

#if defined(A6_HAVE_MPI_NEIGHBOR_INIT)
#define A6_NEIGHBOR_INIT(name) MPI_##name
#define A6_PNEIGHBOR_INIT(name) PMPI_##name
#elif defined(A6_HAVE_MPIX_NEIGHBOR_INIT)
#include <mpi-ext.h>
#define A6_NEIGHBOR_INIT(name) MPIX_##name
#define A6_PNEIGHBOR_INIT(name) PMPIX_##name
#endif
