#!/usr/bin/env bash
# Runs a program from a copy in a fresh folder under HOME (the test's private one, see
# isolated.sh), so that what it reads or writes beside itself belongs to this run only.
set -eu
dir=$(mktemp -d "$HOME/program.XXXXXX")
cp "$1" "$dir/"
program="$dir/$(basename "$1")"
shift
exec "$program" "$@"
