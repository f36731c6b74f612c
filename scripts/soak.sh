#!/usr/bin/env bash
# Runs the 2-process job many times in a row on each implementation and
# compares every rank's output with the expected text each time.
# usage: scripts/soak.sh [runs, default 200] [preset ..., default openmpi mpich]
# Needs the presets built (scripts/test.sh does that).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-200}
shift || true
presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(openmpi mpich)

export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
total_deviations=0
for preset in "${presets[@]}"; do
  build=build/$preset
  app=$build/app/a6_send_column
  [ -x "$app" ] || { echo "soak: $app is not built" >&2; exit 1; }
  launcher=$(sed -n 's/^MPIEXEC_EXECUTABLE:FILEPATH=//p' "$build/CMakeCache.txt")
  outdir=$(mktemp -d)
  case "$launcher" in
    *openmpi*) flavor=openmpi; per_rank=(--output-filename "$outdir") ;;
    *) flavor=mpich; per_rank=(-outfile-pattern "$outdir/rank.%r.stdout" -errfile-pattern "$outdir/rank.%r.stderr") ;;
  esac
  deviations=0
  start=$(date +%s)
  for ((i = 1; i <= runs; i++)); do
    if ! tests/tools/run_job.sh --flavor "$flavor" --np 2 --outdir "$outdir" --timeout 60 \
           --stdout 0=tests/expected/send_column.rank0 --stdout 1=tests/expected/send_column.rank1 \
           -- "$launcher" -n 2 "${per_rank[@]}" "$app" >"$outdir.log" 2>&1; then
      deviations=$((deviations + 1))
      echo "soak: $preset run $i deviated:"
      sed 's/^/  /' "$outdir.log"
    fi
  done
  rm -rf "$outdir" "$outdir.log"
  echo "soak: $preset: $runs runs, $deviations deviations ($(($(date +%s) - start)) s)"
  total_deviations=$((total_deviations + deviations))
done
[ "$total_deviations" -eq 0 ]
