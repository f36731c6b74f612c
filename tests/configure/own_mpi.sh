#!/usr/bin/env bash
# Configures the project as a user with their own MPI would, each in a
# fresh build folder, and checks what configure says: a library paired with
# the other library's launcher is warned of; srun as the launcher
# configures, the MPI tests skipped with the reason; without GoogleTest it
# configures, the unit tests left out with the remedy. Those two are
# configured with the suite's own MPI compiler (its OPAL_PREFIX, for an
# Open MPI unpacked away from where it was built, kept); Debian's pair
# without OPAL_PREFIX, which would send Debian's Open MPI to the other
# installation's files.
# usage: own_mpi.sh SOURCE_DIR SCRATCH_DIR MPI_CXX_COMPILER
set -u
source=$1 scratch=$2 own=$3
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
rm -rf "$scratch"
mkdir -p "$scratch"
configure() {  # configure NAME [-u VAR]... CMAKE_ARGS...: configure's output in $scratch/NAME.log
  local name=$1
  local -a unset=()
  shift
  while [ "${1:-}" = -u ]; do unset+=(-u "$2"); shift 2; done
  if ! env "${unset[@]}" cmake -S "$source" -B "$scratch/$name" "$@" >"$scratch/$name.log" 2>&1; then
    fail "$name: configure failed: $(tail -n 5 "$scratch/$name.log")"
  fi
  tr -s ' \n' ' ' <"$scratch/$name.log" >"$scratch/$name.flat"
}
says() { grep -qF -- "$2" "$scratch/$1.flat" || fail "$1: configure does not say: $2"; }

if command -v mpicxx.mpich >/dev/null && command -v mpiexec.openmpi >/dev/null; then
  configure mismatched -u OPAL_PREFIX -DMPI_CXX_COMPILER="$(command -v mpicxx.mpich)" \
            -DMPIEXEC_EXECUTABLE="$(command -v mpiexec.openmpi)"
  says mismatched "The programs are built against mpich"
  says mismatched "is openmpi's: it would start N unrelated one-process jobs"
else
  echo "no MPICH compiler beside Open MPI's launcher: the mismatch is not tried"
fi

srun=$(command -v srun || true)
[ -n "$srun" ] || { srun=$scratch/bin/srun; mkdir -p "$scratch/bin"; printf '#!/bin/sh\nexit 1\n' >"$srun"; chmod +x "$srun"; }
configure srun -DMPI_CXX_COMPILER="$own" -DMPIEXEC_EXECUTABLE="$srun"
says srun "launcher: $srun (slurm)"
says srun "the MPI tests need Open MPI's or MPICH's mpiexec as the launcher, and $srun is Slurm's srun"
(cd "$scratch/srun" && ctest -N) | grep -q "mpi.launcher" || fail "srun: no test says why the MPI tests are skipped"

configure no_gtest -DMPI_CXX_COMPILER="$own" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
says no_gtest "GoogleTest was not found: the unit tests are left out"
! (cd "$scratch/no_gtest" && ctest -N) | grep -q "_test\." || fail "no_gtest: unit tests are still listed"

[ "$failures" -eq 0 ] || exit 1
echo "configure warned of the mismatch, took srun and went on without GoogleTest"
