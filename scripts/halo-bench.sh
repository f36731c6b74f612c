#!/usr/bin/env bash
# Runs halo_bench for each MPI implementation on grids of N ranks, in 2-D
# and in 3-D, each rank bound to a CPU of its own among those this script
# may run on (scripts/lib/place.sh: taskset -c 2-5 keeps it on CPUs 2 to 5),
# and plots each run. On this machine by default; with --hosts across N test
# hosts (tools/hosts.sh, one rank on each, each host on a CPU of its
# own; root), over TCP.
# usage: scripts/halo-bench.sh [--out DIR] [--np N]... [--dims 2|3|2,3] [--hosts]
#                              [--preset P]... [-- halo_bench options]
#   default: --out build/results (--out bench/results replaces the committed
#   figures), --dims 2,3; in 2-D --np 4 and 9, in 3-D --np 8 and 12, where
#   this script may run on that many CPUs (else one rank per CPU); both
#   presets (built by scripts/test.sh); any other preset runs with the
#   launcher its build was configured with, in the environment its preset
#   gives (scripts/lib/preset.sh: --preset openmpi5 once scripts/test-shared-
#   mpi.sh openmpi5 has built it). --np applies to every dimension asked.
#   In 3-D both schemes run side by side (--scheme phases,direct) and, when
#   no halo_bench options are given, the blocks are 8x8x8, 32x32x32 and
#   64x64x64 (halo_bench's own largest default, 128x128x128, takes minutes
#   on two cores: ask for it with -- --blocks). halo_bench options go to
#   every run: with --grid or --blocks, ask for the one dimension they fit.
# Writes DIR/halo-<preset>-np<N>[-3d][-hosts].txt (the output), .csv, .png
# (the heat map of each block) and -limit.png (each way against the limit).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/usage.sh
out=build/results nps=() presets=() across=0 dims=2,3
while [ $# -gt 0 ]; do
  case "$1" in
    --out) out=$2; shift 2 ;;
    --np) nps+=("$2"); shift 2 ;;
    --hosts) across=1; shift ;;
    --dims) dims=$2; shift 2 ;;
    --preset) presets+=("$2"); shift 2 ;;
    -h | --help) print_usage "scripts/$(basename "$0")"; exit 0 ;;
    --) shift; break ;;
    *) echo "halo-bench.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
[ ${#presets[@]} -gt 0 ] || presets=(openmpi mpich)
case "$dims" in 2 | 3 | 2,3) ;; *) echo "halo-bench.sh: --dims is 2, 3 or 2,3, not $dims" >&2; exit 2 ;; esac
cpus=$(nproc)
# The rank counts of one dimension: those asked for, else the defaults that
# fit the CPUs, else one rank per CPU.
counts() {
  if [ ${#nps[@]} -gt 0 ]; then
    echo "${nps[@]}"
    return
  fi
  local n fit=()
  for n in "$@"; do [ "$n" -le "$cpus" ] && fit+=("$n"); done
  [ ${#fit[@]} -gt 0 ] || fit=("$cpus")
  echo "${fit[@]}"
}
# Each run: dimensions and rank count.
plan=()
for d in ${dims//,/ }; do
  for n in $(if [ "$d" = 2 ]; then counts 4 9; else counts 8 12; fi); do plan+=("$d:$n"); done
done
# What every 3-D run adds to the options given.
three=(--dims 3 --scheme phases,direct)
[ $# -gt 0 ] || three+=(--blocks 8x8x8,32x32x32,64x64x64)
mkdir -p "$out"
out=$(cd "$out" && pwd)
source scripts/lib/place.sh
source scripts/lib/preset.sh
work=$(mktemp -d)
if [ "$(id -u)" -eq 0 ]; then
  export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
fi
state=""
if [ "$across" -eq 1 ]; then
  [ "$(id -u)" -eq 0 ] || { echo "halo-bench.sh: making the test hosts needs root" >&2; exit 1; }
  source tools/hosts.sh
  trap '[ -n "$state" ] && { hosts_remove; rm -rf "$state"; }; rm -rf "$work"' EXIT
  trap 'exit 130' INT TERM
else
  trap 'rm -rf "$work"' EXIT
fi
started=$SECONDS
for preset in "${presets[@]}"; do
  bench=$PWD/build/$preset/bench/halo/halo_bench
  [ -x "$bench" ] || { echo "halo-bench.sh: $bench is not built" >&2; exit 1; }
  launcher=$(preset_launcher "$preset")
  mapfile -t environment < <(preset_env "$preset")
  kind=$(env "${environment[@]}" bash -c 'source scripts/lib/place.sh; launcher_kind "$1"' _ "$launcher")
  name=$(preset_name "$preset" "$kind")
  for run in "${plan[@]}"; do
    d=${run%%:*} n=${run#*:}
    extra=()
    [ "$d" = 2 ] || extra=("${three[@]}")
    base=halo-$preset-np$n$([ "$d" = 3 ] && echo -3d || true)$([ "$across" -eq 1 ] && echo -hosts || true)
    # Written aside, moved into place when whole: an interrupted run leaves
    # the last complete figures as they were.
    file=$work/$base
    echo "==> $preset, $d-D, $n ranks$([ "$across" -eq 1 ] && echo ", across $n hosts" || true)"
    if [ "$across" -eq 0 ]; then
      # In the preset's own environment, in a subshell.
      (
        [ ${#environment[@]} -eq 0 ] || export "${environment[@]}"
        place_ranks "$preset" "$launcher" "$n" "$work" || { echo "halo-bench.sh: $place_reason" >&2; exit 1; }
        "${place_job[@]}" "$bench" --csv "$file.csv" "${extra[@]}" "$@" | tee "$file.txt"
      )
    else
      state=$(mktemp -d /tmp/a6-halo-bench.XXXXXX)
      hosts_make "$state" "" "$n" || { echo "halo-bench.sh: cannot make the hosts: $hosts_reason" >&2; exit 1; }
      case "$preset" in
        openmpi) ranks=(OMPI_MCA_btl=self,tcp OMPI_MCA_btl_tcp_if_include=a6link OMPI_MCA_mpi_yield_when_idle=1) ;;
        # The workaround for MPICH's hang in MPI_Finalize over UCX's TCP transport.
        mpich) ranks=(UCX_TLS=self,tcp UCX_NET_DEVICES=a6link
                      "LD_PRELOAD=$PWD/build/$preset/workarounds/libucx_close_unblock.so") ;;
      esac
      hosts_launcher "$preset" "mpiexec.$preset" "${ranks[@]}"
      TMPDIR=$state on_host 0 "${hosts_job[@]}" "$bench" --csv "$file.csv" "${extra[@]}" "$@" | tee "$file.txt"
      hosts_remove
      rm -rf "$state"
      state=""
    fi
    gnuplot -e "csv='$file.csv'; png='$file.png'; name='($name, $d-D, $n ranks$([ "$across" -eq 1 ] && echo ", $n hosts" || true))'" \
      bench/halo/plot.gp
    gnuplot -e "csv='$file.csv'; png='$file-limit.png'; name='($name, $d-D, $n ranks$([ "$across" -eq 1 ] && echo ", $n hosts" || true))'" \
      bench/halo/limit.gp
    mv "$file.txt" "$file.csv" "$file.png" "$file-limit.png" "$out/"
  done
done
echo "==> halo-bench.sh: done in $((SECONDS - started)) s, figures in $out"
