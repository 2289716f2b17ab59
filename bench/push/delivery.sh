#!/usr/bin/env bash
# The push benchmark, delivery to label (delivery.md). Call inside a Wine session of the Windows build
# (scripts/dev.sh shell, or from bench/run.sh):
#   bench/push/delivery.sh <windows-build-dir> [--rtt MS] [--deliveries N] [--minute-samples N] [--seed N]
# Starts its own test servers under <windows-build-dir>/bench-push and stops them afterwards.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "${1:?usage: delivery.sh <windows-build-dir>}" && pwd)
shift
servers=$build/bench-push/servers
python3 "$here/../../tests/servers/servers.py" start "$servers" >/dev/null
trap 'python3 "$here/../../tests/servers/servers.py" stop "$servers"' EXIT
# STARTTLS needs the test CA trusted in this Wine prefix (never on the machine).
wine "$build/tests/servers/trust_test_ca.exe" "Z:$servers/servers.env" >/dev/null </dev/null
python3 "$here/delivery.py" --build "$build" --servers "$servers/servers.env" "$@"
