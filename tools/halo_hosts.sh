#!/usr/bin/env bash
# Runs a6_halo_exchange on a P x Q (or P x Q x R) grid across as many test hosts of hosts.sh,
# one rank on each, rank H on a6-hostH, the only path between them TCP over
# each host's a6link to one bridge. Started by the library's own launcher,
# which reaches the other hosts through ns_rsh in place of ssh (--launch
# mpiexec), or by srun on a Slurm cluster with a slurmd on every host
# (--launch srun, one task on each of P x Q nodes).
#
# Every case the program reports is judged against the table of known
# library faults for ranks on hosts joined by TCP (expect_faults.sh): a new
# failure, or a known fault that now passes, fails the test. Each rank must
# have run on its own host's CPU, as it says on its way into MPI_Finalize
# (the marking shim). Set-up and teardown are timed, and once the hosts are
# gone no process may be left in any of their namespaces. Needs root; exits
# 77, skipped, without.
#
# usage: halo_hosts.sh --flavor openmpi|mpich --launcher MPIEXEC --app BINARY
#                      --faults TABLE --grid PxQ --periodic P,Q --outdir DIR
#                      --marks SHIM [--launch mpiexec|srun] [--unblock WORKAROUND]
#                      [-- PROGRAM OPTIONS...]
# A6_JOB_TIMEOUT (seconds, default 240) bounds the job.
set -u
here=$(cd "$(dirname "$0")" && pwd)
tools=$here
flavor="" launcher="" app="" faults="" grid="" periodic="" outdir="" marks="" launch=mpiexec unblock=""
while [ $# -gt 0 ]; do
  case "$1" in
    --flavor) flavor=$2 ;; --launcher) launcher=$2 ;; --app) app=$2 ;; --faults) faults=$2 ;;
    --grid) grid=$2 ;; --periodic) periodic=$2 ;; --outdir) outdir=$2 ;; --marks) marks=$2 ;;
    --launch) launch=$2 ;; --unblock) unblock=$2 ;;
    --) shift; break ;;
    *) echo "halo_hosts.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift 2
done
options=("$@")
count=$((${grid//x/*}))  # PxQ or PxQxR

skip() { echo "SKIPPED: $*"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "making network namespaces needs root"
source "$here/hosts.sh"
source "$here/cluster.sh"
if [ "$launch" = srun ]; then
  for tool in munged mungekey slurmctld slurmd srun; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
  done
fi

ms_since() { echo $((($(date +%s%N) - $1) / 1000000)); }

state=$(mktemp -d /tmp/a6-hosts.XXXXXX)
# Ends the cluster and the hosts; fails when anything is left behind.
teardown() {
  local started left=0
  started=$(date +%s%N)
  slurm_stop
  case $? in
    0) ;;
    2) echo "SKIPPED: Slurm's step daemon deadlocked after its step's time limit"; left=77 ;;
    *) echo "FAIL: the Slurm cluster left something behind"; left=1 ;;
  esac
  hosts_remove || left=1
  echo "teardown: $count hosts gone in $(ms_since "$started") ms"
  rm -rf "$state"
  return "$left"
}
cleanup() {
  local rc=$?
  trap - EXIT
  teardown
  local left=$?
  [ "$left" -eq 1 ] && rc=1
  [ "$left" -eq 77 ] && [ "$rc" -eq 0 ] && rc=77
  exit "$rc"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

started=$(date +%s%N)
hosts_make "$state" "" "$count"
case $? in
  0) ;;
  77) skip "$hosts_reason" ;;
  *) exit 1 ;;
esac
read -r -a host_cpu <<<"$(host_cpus)"
echo "set-up: $count hosts on one bridge in $(ms_since "$started") ms, on CPUs ${host_cpu[*]}"
distinct=$(printf '%s\n' "${host_cpu[@]}" | sort -u | wc -l)
[ "$distinct" -eq "$count" ] ||
  echo "note: $count hosts on $distinct CPUs: hosts share them, each host's rank confined to its own"

# What the ranks need to use TCP over a6link alone: Open MPI's ranks yield
# while they wait, as there may be more of them than CPUs; the workaround
# for MPICH's hang in MPI_Finalize over UCX's TCP transport, then the marks.
case "$flavor" in
  openmpi)
    export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
    ranks=(OMPI_MCA_btl=self,tcp OMPI_MCA_btl_tcp_if_include=a6link OMPI_MCA_mpi_yield_when_idle=1)
    preloads=()
    ;;
  mpich)
    ranks=(UCX_TLS=self,tcp UCX_NET_DEVICES=a6link)
    preloads=(${unblock:+"$unblock"})
    ;;
  *) echo "halo_hosts.sh: unknown flavor $flavor" >&2; exit 2 ;;
esac
preloads+=("$marks")
for_ranks=("A6_MARK_DIR=$state" "LD_PRELOAD=$(IFS=:; echo "${preloads[*]}")")
mkdir -p "$state/tmp"
export TMPDIR=$state/tmp

program=("$app" --grid "$grid" --periodic "$periodic" "${options[@]}")
case "$launch" in
  mpiexec)
    hosts_launcher "$flavor" "$launcher" "${ranks[@]}" "${for_ranks[@]}"
    job=("${hosts_job[@]}" @per-rank@ "${program[@]}")
    kind=$(launcher_kind "$launcher")
    ;;
  srun)
    for ((h = 0; h < count; h++)); do slurm_node "${hosts[$h]}" "${addrs[$h]}" $(host_prefix "$h"); done
    started=$(date +%s%N)
    slurm_start "$state/slurm" || exit 1
    echo "slurm: $count-node cluster ready in $(ms_since "$started") ms"
    mpi=$([ "$flavor" = openmpi ] && echo pmix || echo pmi2)
    # srun hands its whole environment to the ranks; --export adds what is
    # for the ranks alone (its list is split at commas, which UCX_TLS has).
    job=(env "${ranks[@]}" srun --mpi="$mpi" -N "$count" -n "$count"
         "--export=ALL,$(IFS=,; echo "${for_ranks[*]}")" @per-rank@ "${program[@]}")
    kind=slurm
    ;;
  *) echo "halo_hosts.sh: unknown launch $launch" >&2; exit 2 ;;
esac

"$tools/run_job.sh" --flavor "$kind" --np "$count" --outdir "$outdir" --status any \
  --timeout "${A6_JOB_TIMEOUT:-240}" --stdout-has "0=^Failed tests: " \
  -- $(host_prefix 0) "${job[@]}" || exit 1
"$here/expect_faults.sh" "$faults" "$kind" "$outdir" "$grid" "$periodic" tcp-hosts || exit 1

# Where the ranks ran, as each said on its way into MPI_Finalize.
failures=0
for ((h = 0; h < count; h++)); do
  said=$(cat "$state/finalize.$h.entered" 2>/dev/null)
  if [ "$said" != "host ${hosts[$h]} cpus ${host_cpu[$h]}" ]; then
    echo "FAIL: rank $h did not run on ${hosts[$h]} confined to its CPU ${host_cpu[$h]}: it said '$said'"
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] || exit 1
echo "placement: rank H on a6-hostH, confined to that host's CPU, for each of the $count hosts"
