#!/usr/bin/env bash
# Sets up (packages, build) and runs every test; fails when any test fails.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$top/tools/setup.sh"
cd "$top/build"
ctest --output-on-failure "$@"
