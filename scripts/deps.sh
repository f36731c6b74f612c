#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build, the tests and the
# benchmark need and the machine lacks; does nothing when all is there.
# Runs as root or, through sudo, as a regular user.
set -euo pipefail

packages=(
  cmake g++ make libgtest-dev            # build and unit tests
  libopenmpi-dev openmpi-bin             # Open MPI
  libmpich-dev mpich                     # MPICH
  valgrind iproute2 util-linux procps    # memory checker, test hosts, soak
  slurmctld slurmd slurm-client          # a Slurm cluster of the tests' own
  slurm-wlm-basic-plugins munge
  libpmix-dev                            # loaded by Slurm's PMIx plugin at run time
  vde-switch vde-wirefilter nftables     # a delayed, a lossy and a cut link between the test hosts
  iputils-ping                           # showing the delay and the loss are in place
  libcli11-dev gnuplot-nox               # benchmark command line and plot
  nlohmann-json3-dev libfmt-dev          # the JSON reports, the reports' figures
  jq                                     # reading the JSON reports in the tests
  stress-ng                              # the suite under an equal CPU load
  hwloc-nox                              # hwloc-calc: Open MPI 5's rankfile slots from CPU numbers
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null; then
  as_root=(sudo)
else
  echo "deps.sh: need root or sudo to install ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
