#!/usr/bin/env bash
# The endurance benchmark. Call inside a Wine session of the Windows build (scripts/dev.sh shell, or
# from bench/run.sh):
#   bench/soak/run.sh <windows-build-dir> [--checks N] [--every N]
# Starts its own test servers under <windows-build-dir>/bench-soak and stops them afterwards.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "${1:?usage: run.sh <windows-build-dir> [--checks N] [--every N]}" && pwd)
shift
servers=$build/bench-soak/servers
python3 "$here/../../tests/servers/servers.py" start "$servers" >/dev/null
trap 'python3 "$here/../../tests/servers/servers.py" stop "$servers"' EXIT
# TLS to the test servers needs their CA trusted in this Wine prefix (never on the machine).
wine "$build/tests/servers/trust_test_ca.exe" "Z:$servers/servers.env" >/dev/null </dev/null
# New mail plays a sound: into ALSA's null device, as this machine has no sound card.
printf 'pcm.!default { type null }\n' > "$build/bench-soak/asound.conf"
export ALSA_CONFIG_PATH=/usr/share/alsa/alsa.conf:$build/bench-soak/asound.conf
status=0
wine "$build/bench/soak/soak_bench.exe" --servers "Z:$servers/servers.env" "$@" </dev/null | sed -u 's/\r$//' || status=$?
# Under Wine a crash ends the process with a code of its own (5 with the prefix's crash dialog off).
[ "$status" -eq 0 ] || echo "soak_bench.exe ended with status $status"
exit "$status"
