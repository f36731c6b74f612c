#!/usr/bin/env bash
# Builds the project against a library kept beside it in ../shared/mpi,
# unpacked into build/mpi/ and relocated as ../shared/mpi/README.md says,
# and runs the whole test suite on it, each halo case judged by that
# version's own lines of halo/known_faults.txt; but the tests of how
# the suite's judge takes a hung job (the same on every library, and two
# minutes of waiting on two cores), which the Debian presets run.
#   mpich-snapshot (the default): an MPICH development snapshot built for
#     this system, over ch3. (On 2x1x3 directly its MPI_Neighbor_alltoallw
#     on the graph of 26 fails with "Other MPI error": a case that could not
#     run, a line of the fault table, docs/library-faults.md.)
#   openmpi5: Open MPI 5.0.10, the release; its programs run with the
#     environment its relocate.sh prints (the preset sets it for ctest).
# Without the archive (or A6_SHARED_MPI naming another folder that holds
# it) there is nothing to test: it says so and exits 0. Further arguments
# go to ctest (e.g. -L halo).
# usage: scripts/test-shared-mpi.sh [mpich-snapshot|openmpi5] [CTEST-ARGS...]
set -euo pipefail
cd "$(dirname "$0")/.."
shared=${A6_SHARED_MPI:-../shared/mpi}
preset=mpich-snapshot
case "${1:-}" in
  mpich-snapshot | openmpi5) preset=$1; shift ;;
esac
case "$preset" in
  mpich-snapshot) name=mpich-5.1.0a1-ch3 ;;
  openmpi5) name=openmpi-5.0.10 ;;
esac
archive=$shared/$name.tar.xz
if [ ! -f "$archive" ]; then
  echo "test-shared-mpi.sh: no $archive: the tests on $name are left out"
  exit 0
fi
prefix=build/mpi/$name
if [ ! -x "$prefix/bin/mpicxx" ]; then
  rm -rf "$prefix"
  mkdir -p build/mpi
  tar -xf "$archive" -C build/mpi
fi
# Its compiler wrappers (and, for Open MPI, its pkg-config and libtool
# files) name the prefix it was configured with.
case "$preset" in
  mpich-snapshot) sh "$shared/relocate.sh" "$prefix" ;;
  openmpi5) sh "$prefix/relocate.sh" "$prefix" >/dev/null ;;
esac
scripts/deps.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)"
ctest --preset "$preset" -j "$(nproc)" \
  -E 'job_hangs|finalize_hang|^link\.cut$' "$@"
