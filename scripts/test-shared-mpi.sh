#!/usr/bin/env bash
# Builds the project against the third MPI library kept beside it in
# ../shared/mpi (an MPICH development snapshot built for this system, over
# ch3; its README says what it is), unpacked into build/mpi/, and runs the
# whole test suite on it (preset mpich-snapshot), each halo case judged by
# that version's own lines of tests/halo/known_faults.txt; but the tests of
# how the suite's judge takes a hung job (the same on every library, and
# two minutes of waiting on two cores), which the Debian presets run. (On
# 2x1x3 directly its MPI_Neighbor_alltoallw on the graph of 26 fails with
# "Other MPI error": a case that could not run, a line of the fault table,
# docs/library-faults.md.) Without
# ../shared/mpi (or A6_SHARED_MPI naming another folder) there is nothing
# to test: it says so and exits 0.
# usage: scripts/test-shared-mpi.sh
set -euo pipefail
cd "$(dirname "$0")/.."
shared=${A6_SHARED_MPI:-../shared/mpi}
archive=$shared/mpich-5.1.0a1-ch3.tar.xz
if [ ! -f "$archive" ]; then
  echo "test-shared-mpi.sh: no $archive: the third library's tests are left out"
  exit 0
fi
prefix=build/mpi/mpich-5.1.0a1-ch3
if [ ! -x "$prefix/bin/mpicxx" ]; then
  rm -rf "$prefix"
  mkdir -p build/mpi
  tar -xf "$archive" -C build/mpi
fi
# Its compiler wrappers name the prefix it was configured with.
sh "$shared/relocate.sh" "$prefix"
scripts/deps.sh
cmake --preset mpich-snapshot >/dev/null
cmake --build --preset mpich-snapshot -j "$(nproc)"
ctest --preset mpich-snapshot -j "$(nproc)" \
  -E 'job_hangs|finalize_hang|^link\.cut$'

