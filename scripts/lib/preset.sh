# Sourced by the scripts that start a preset's programs themselves rather
# than through ctest (run from the repository's root): the launcher the
# preset's build was configured with and the environment the preset gives
# its programs, so that a library unpacked beside Debian's (the openmpi5
# preset: Open MPI 5's mpiexec needs its OPAL_PREFIX and LD_LIBRARY_PATH)
# runs the way ctest runs it, and Debian's libraries never in its
# environment (both lines name their library libmpi.so.40).

# preset_launcher PRESET: the launcher build/PRESET was configured with (its
# cache's MPIEXEC_EXECUTABLE, as FindMPI or the preset chose it); before the
# build is configured, mpiexec.PRESET.
preset_launcher() {
  local launcher=""
  [ -f "build/$1/CMakeCache.txt" ] &&
    launcher=$(sed -n 's/^MPIEXEC_EXECUTABLE:[A-Z]*=//p' "build/$1/CMakeCache.txt")
  echo "${launcher:-mpiexec.$1}"
}

# preset_env PRESET: the environment of PRESET's configure preset in
# CMakePresets.json (its own "environment", the one ctest runs its tests
# in), one NAME=VALUE a line, ${sourceDir} and $penv{NAME} expanded;
# nothing for a preset that sets none.
preset_env() {
  local line name
  jq -r --arg p "$1" '.configurePresets[] | select(.name == $p) | .environment // {}
                      | to_entries[] | "\(.key)=\(.value)"' CMakePresets.json |
    while IFS= read -r line; do
      line=${line//'${sourceDir}'/$PWD}
      while [[ $line =~ \$penv\{([A-Za-z_][A-Za-z0-9_]*)\} ]]; do
        name=${BASH_REMATCH[1]}
        line=${line//"\$penv{$name}"/${!name:-}}
      done
      echo "$line"
    done
}

# preset_name PRESET LAUNCHER_KIND: the library's name for plot titles:
# Open MPI or MPICH by the launcher, with the preset beside it for any but
# the two Debian presets (openmpi, mpich).
preset_name() {
  local name
  case "$2" in
    openmpi | prrte) name="Open MPI" ;;
    mpich) name=MPICH ;;
    *) echo "$1"; return ;;
  esac
  case "$1" in
    openmpi | mpich) echo "$name" ;;
    *) echo "$name, $1" ;;
  esac
}
