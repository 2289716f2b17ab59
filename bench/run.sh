#!/usr/bin/env bash
# Every benchmark, inside the Wine session scripts/dev.sh bench prepares:   bench/run.sh <windows-build-dir> [...]
# Extra arguments go to the mail library benchmark (e.g. --rtt 20 --runs 3).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "${1:?usage: run.sh <windows-build-dir>}" && pwd)
shift
echo "== icon rendering (bench/render)"
wine "$build/bench/render/render_bench.exe" </dev/null
echo
echo "== mail library (bench/maillib)"
bash "$here/maillib/run.sh" "$build" "$@"
echo
echo "== idle watches (bench/push)"
bash "$here/push/watch_idle_run.sh" "$build"
echo; echo "== push: delivery to label (bench/push)"; bash "$here/push/delivery.sh" "$build"
