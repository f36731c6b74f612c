#!/usr/bin/env bash
# Uses the headers as a user's project would, and checks what it prints:
# installed into a scratch prefix (with the four programs) and found with
# find_package(a6 1.0), then
# from the source tree through add_subdirectory in a parent project.
# usage: run.sh BUILD_DIR SCRATCH_DIR SOURCE_DIR MPIEXEC
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$1 scratch=$2 source=$3 mpiexec=$4
rm -rf "$scratch"
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
for program in a6_send_column a6_halo_exchange column_bench halo_bench; do
  [ -x "$scratch/prefix/bin/$program" ] || { echo "FAIL: cmake --install did not install bin/$program"; exit 1; }
done
cmake -S "$here" -B "$scratch/installed" -DCMAKE_PREFIX_PATH="$scratch/prefix" >/dev/null
cmake --build "$scratch/installed" >/dev/null
"$here/../tools/expect_output.sh" "$here/consumer.out" -- "$scratch/installed/consumer"

cmake -S "$here/parent" -B "$scratch/parent" -DA6_SOURCE_DIR="$source" \
      -DMPIEXEC_EXECUTABLE="$mpiexec" >/dev/null
cmake --build "$scratch/parent" --target consumer >/dev/null
[ ! -e "$scratch/parent/a6/tests" ] || { echo "FAIL: the parent project got a6's tests"; exit 1; }
"$here/../tools/expect_output.sh" "$here/consumer.out" -- "$scratch/parent/consumer"
