#!/usr/bin/env bash
# scripts/lib/preset.sh, as scripts/bench.sh and scripts/halo-bench.sh use
# it, in a folder of its own laid out as the repository is: a preset's
# environment with ${sourceDir} and $penv{NAME} expanded (a name that is
# unset as empty, two in one value), none for a preset that sets none or
# does not exist; the launcher a configured build names, mpiexec.PRESET
# before the build is configured; the name a plot title gives each library.
# usage: preset.sh SCRIPTS_LIB
set -uo pipefail
. "$1/preset.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() {  # check WHAT GOT WANT
  if [ "$2" != "$3" ]; then
    echo "FAIL: $1: got '$2', not '$3'"
    failures=$((failures + 1))
  fi
}
cat >"$work/CMakePresets.json" <<'EOF'
{
  "version": 3,
  "configurePresets": [
    { "name": "base", "hidden": true },
    { "name": "plain", "inherits": "base" },
    { "name": "unpacked", "inherits": "base",
      "environment": {
        "OPAL_PREFIX": "${sourceDir}/build/mpi/lib x",
        "PATH": "${sourceDir}/bin:$penv{PATH}",
        "BOTH": "$penv{A6_PRESET_TEST_A}-$penv{A6_PRESET_TEST_UNSET}-$penv{A6_PRESET_TEST_A}"
      } }
  ]
}
EOF
mkdir -p "$work/build/unpacked"
printf '%s\n' 'MPIEXEC_NUMPROC_FLAG:STRING=-n' \
  'MPIEXEC_EXECUTABLE:FILEPATH=/opt/mpi five/bin/mpiexec' >"$work/build/unpacked/CMakeCache.txt"
cd "$work" || exit 1
unset A6_PRESET_TEST_UNSET
export A6_PRESET_TEST_A=a
check "unpacked's environment" "$(preset_env unpacked)" \
  "$(printf '%s\n' "OPAL_PREFIX=$work/build/mpi/lib x" "PATH=$work/bin:$PATH" "BOTH=a--a")"
check "plain's environment" "$(preset_env plain)" ""
check "an unknown preset's environment" "$(preset_env nosuch)" ""
check "unpacked's launcher" "$(preset_launcher unpacked)" "/opt/mpi five/bin/mpiexec"
check "plain's launcher, not configured" "$(preset_launcher plain)" "mpiexec.plain"
check "openmpi's name" "$(preset_name openmpi openmpi)" "Open MPI"
check "mpich's name" "$(preset_name mpich mpich)" "MPICH"
check "openmpi5's name" "$(preset_name openmpi5 prrte)" "Open MPI, openmpi5"
check "an unknown launcher's name" "$(preset_name mine unknown)" "mine"
[ "$failures" -eq 0 ] || exit 1
echo "preset environments, launchers and names as expected"
