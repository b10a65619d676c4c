#!/usr/bin/env bash
# Sets up (packages, build) and starts Tavimo.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$top/tools/setup.sh"
exec "$top/build/tavimo"
