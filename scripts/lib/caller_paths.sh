# Sourced by the scripts that run from the project's root (they cd there):
# the files a caller names on their command line, taken from the folder the
# caller ran the script in, not from the root.

# report_from_caller DIR ARG...: sets report_args to the ARGs, the FILE of
# each --report FILE or --report=FILE made absolute against DIR when it is
# relative. Everything else is passed on as it is.
report_from_caller() {
  local dir=$1
  shift
  report_args=()
  while [ $# -gt 0 ]; do
    case "$1" in
      --report)
        report_args+=("$1")
        shift
        if [ $# -gt 0 ]; then
          report_args+=("$(from_caller "$dir" "$1")")
          shift
        fi
        ;;
      --report=*) report_args+=("--report=$(from_caller "$dir" "${1#--report=}")"); shift ;;
      *) report_args+=("$1"); shift ;;
    esac
  done
}

# from_caller DIR PATH: PATH when it is absolute or empty, else DIR/PATH.
from_caller() {
  case "$2" in
    /* | '') printf '%s\n' "$2" ;;
    *) printf '%s/%s\n' "$1" "$2" ;;
  esac
}
