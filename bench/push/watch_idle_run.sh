#!/usr/bin/env bash
# What watching idle accounts costs (watch_idle_README.md). Call inside a Wine session of the Windows
# build (scripts/dev.sh shell, or from bench/run.sh):
#   bench/push/watch_idle_run.sh <windows-build-dir> [--seconds N] [--accounts N]
# Starts its own test servers under <windows-build-dir>/bench-push-idle and stops them afterwards.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "${1:?usage: watch_idle_run.sh <windows-build-dir>}" && pwd)
shift
seconds=120
accounts=10
while [ $# -gt 0 ]; do
  case $1 in
    --seconds) seconds=$2; shift 2 ;;
    --accounts) accounts=$2; shift 2 ;;
    *) shift ;;
  esac
done
servers=$build/bench-push-idle/servers
python3 "$here/../../tests/servers/servers.py" start "$servers" >/dev/null
trap 'python3 "$here/../../tests/servers/servers.py" stop "$servers"' EXIT
# STARTTLS needs the test CA trusted in this Wine prefix (never on the machine).
wine "$build/tests/servers/trust_test_ca.exe" "Z:$servers/servers.env" >/dev/null </dev/null
env() { sed -n "s/^$1=//p" "$servers/servers.env"; }
users=()
for i in $(seq 1 "$accounts"); do users+=("scratch$i"); done
library=$(find "$build" -name postwren.func -path "*docklet-folder*" | head -1)
# Wine's own server process does the waiting for the process's sockets; its CPU time is shown apart.
prefix=${WINEPREFIX:?no Wine session}
wineserver_cpu() {
  local pid
  for pid in $(pgrep wineserver); do
    if tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "WINEPREFIX=$prefix"; then
      awk '{print ($14 + $15) * 10}' "/proc/$pid/stat"
      return
    fi
  done
  echo 0
}
out=$build/bench-push-idle/out.txt
rm -f "$out"
wine "$build/bench/push/watch_idle_bench.exe" "Z:$library" "imap://$(env dovecot_host)" \
  "$(env dovecot_imap_port)" "$(env scratch_password)" "$seconds" "${users[@]}" </dev/null >"$out" &
bench=$!
# The same process seen from Linux (all its threads), to check what GetProcessTimes says under Wine.
process_cpu() { awk '{print ($14 + $15) * 10}' "/proc/$1/stat"; }
until grep -q "idle begins" "$out" 2>/dev/null; do sleep 0.2; kill -0 $bench 2>/dev/null || break; done
before=$(wineserver_cpu)
windows_process=$(pgrep -f "^[^ ]*watch_idle_bench.exe" | head -1)
process_before=$(process_cpu "$windows_process")
until grep -q "idle ends" "$out" 2>/dev/null; do sleep 0.2; kill -0 $bench 2>/dev/null || break; done
after=$(wineserver_cpu)
process_after=$(process_cpu "$windows_process")
wait $bench
echo "$accounts accounts watched over STARTTLS, idle for $seconds s:"
tr -d '\r' <"$out" | grep -v "^idle " | sed 's/^/  /'
echo "  linux_process_cpu_ms $((process_after - process_before))"
echo "  wineserver_cpu_ms $((after - before))"
