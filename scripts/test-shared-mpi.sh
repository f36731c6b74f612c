#!/usr/bin/env bash
# Builds the project against each library kept beside it in ../shared/mpi,
# unpacked into build/mpi/ and relocated as ../shared/mpi/README.md says,
# and runs the test suite on it, each halo case judged by that version's
# own lines of halo/known_faults.txt; but the tests of how the
# suite's judge takes a hung job (the same on every library, and two
# minutes of waiting on two cores), which the Debian presets run.
#   mpich-snapshot: an MPICH development snapshot built for this system,
#     over ch3 (mpich-5.1.0a1-ch3.tar.xz, relocated by the folder's own
#     relocate.sh). (On 2x1x3 directly its MPI_Neighbor_alltoallw on the
#     graph of 26 fails with "Other MPI error": a case that could not run, a
#     line of the fault table, docs/library-faults.md.)
#   openmpi5: Open MPI 5.0.10, the release (openmpi-5.0.10.tar.xz,
#     relocated by the relocate.sh inside it); its programs run with the
#     environment that prints (the preset sets it for the build and ctest).
# With no preset named, every archive of the table above that the folder
# holds, one after the other; an archive there that the table lacks is
# named, as not tested. Without an archive (or A6_SHARED_MPI naming another
# folder that holds it) there is nothing to test on it: it says so, and
# that is no failure. Further arguments go to ctest (e.g. -L halo), for
# every preset; exits 1 when the suite failed on any of them.
# usage: scripts/test-shared-mpi.sh [mpich-snapshot|openmpi5]... [CTEST-ARGS...]
set -euo pipefail
cd "$(dirname "$0")/.."
shared=${A6_SHARED_MPI:-../shared/mpi}

# preset, archive (without .tar.xz), and the relocation each README gives.
declare -A archive_of=([mpich-snapshot]=mpich-5.1.0a1-ch3 [openmpi5]=openmpi-5.0.10)
relocate() {  # relocate PRESET PREFIX
  case "$1" in
    mpich-snapshot) sh "$shared/relocate.sh" "$2" ;;
    openmpi5) sh "$2/relocate.sh" "$2" >/dev/null ;;
  esac
}
known=(mpich-snapshot openmpi5)

presets=()
while [ $# -gt 0 ] && [ -n "${archive_of[$1]:-}" ]; do presets+=("$1"); shift; done
if [ "${#presets[@]}" -eq 0 ]; then
  presets=("${known[@]}")
  for file in "$shared"/*.tar.xz; do
    [ -e "$file" ] || continue
    name=$(basename "$file" .tar.xz) listed=0
    for p in "${known[@]}"; do [ "${archive_of[$p]}" = "$name" ] && listed=1; done
    [ "$listed" -eq 1 ] || echo "test-shared-mpi.sh: $file has no preset here: not tested"
  done
fi

scripts/deps.sh
failed=()
for preset in "${presets[@]}"; do
  name=${archive_of[$preset]}
  archive=$shared/$name.tar.xz
  if [ ! -f "$archive" ]; then
    echo "test-shared-mpi.sh: no $archive: the tests on $name are left out"
    continue
  fi
  prefix=build/mpi/$name
  if [ ! -x "$prefix/bin/mpicxx" ]; then
    rm -rf "$prefix"
    mkdir -p build/mpi
    tar -xf "$archive" -C build/mpi
  fi
  # Its compiler wrappers (and, for Open MPI, its pkg-config and libtool
  # files) name the prefix it was configured with.
  relocate "$preset" "$prefix"
  echo "test-shared-mpi.sh: the suite on $name (preset $preset)"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$(nproc)"
  ctest --preset "$preset" -j "$(nproc)" -E 'job_hangs|finalize_hang|^link\.cut$' "$@" ||
    failed+=("$preset")
done
if [ "${#failed[@]}" -gt 0 ]; then
  echo "test-shared-mpi.sh: the suite failed on ${failed[*]}"
  exit 1
fi
