#!/usr/bin/env bash
# Runs the test suites as an unprivileged user, so that nothing in them relies
# on root. Run as root: makes the user (a6test) if needed and gives it a copy
# of the sources (the tracked files of a git checkout, else the tree without
# its build folders). The halo exchange's grid table (label table), the
# same program and launcher lines as the halo tests that stay, is left out:
# on two cores it is the larger part of the suites' time; so are the tests
# labelled once, which show a launcher's or library's own behaviour, and
# those labelled figures, the benchmarks' planted delays and counts.
# usage: scripts/test-as-user.sh [preset ...]   (default: openmpi mpich)
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || { echo "test-as-user.sh: run as root" >&2; exit 1; }

user=a6test
id "$user" >/dev/null 2>&1 || useradd --create-home --shell /bin/bash "$user"
work=$(runuser -u "$user" -- mktemp -d)
trap 'rm -rf "$work"' EXIT
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z | tar --null -T - -cf -
else
  tar --exclude=./build --exclude=./.git -cf - .
fi | runuser -u "$user" -- tar -xf - -C "$work"
# The user's own environment: none of root's Open MPI overrides.
runuser -u "$user" -- env -u OMPI_ALLOW_RUN_AS_ROOT -u OMPI_ALLOW_RUN_AS_ROOT_CONFIRM \
  bash -c 'cd "$1" && shift && scripts/test.sh --exclude-label "^(table|once|figures)$" "$@"' _ "$work" "$@"
