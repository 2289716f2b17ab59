#!/usr/bin/env bash
# The benchmarks, inside the Wine session scripts/dev.sh bench prepares:
#   bench/run.sh <windows-build-dir> [...]                  every benchmark; extra arguments go to the
#                                                           mail library benchmark (e.g. --rtt 20 --runs 3)
#   bench/run.sh <windows-build-dir> render|maillib|push|soak [...]   one of them, with its own arguments
#                                                           (e.g. soak --checks 20 for a quick run)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "${1:?usage: run.sh <windows-build-dir> [render|maillib|push|soak] [...]}" && pwd)
shift

render() {
  echo "== icon rendering (bench/render)"
  wine "$build/bench/render/render_bench.exe" "$@" </dev/null
}
maillib() {
  echo "== mail library (bench/maillib)"
  bash "$here/maillib/run.sh" "$build" "$@"
}
push() {
  echo "== idle watches (bench/push)"
  bash "$here/push/watch_idle_run.sh" "$build" "$@"
  echo
  echo "== push: delivery to label (bench/push)"
  bash "$here/push/delivery.sh" "$build"
}
soak() {
  echo "== endurance (bench/soak)"
  bash "$here/soak/run.sh" "$build" "$@"
}

case "${1:-}" in
  render | maillib | push | soak)
    only=$1
    shift
    "$only" "$@"
    ;;
  *)
    render
    echo
    maillib "$@"
    echo
    push
    echo
    soak
    ;;
esac
