#!/usr/bin/env bash
# The mail library benchmark. Call inside a Wine session of the Windows build
# (scripts/dev.sh shell, or from bench/run.sh):
#   bench/maillib/run.sh <windows-build-dir> [--rtt MS] [--runs N] [--protocols pop3,imap]
# Starts its own test servers under <windows-build-dir>/bench-maillib and stops them afterwards.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "${1:?usage: run.sh <windows-build-dir>}" && pwd)
shift
servers=$build/bench-maillib/servers
python3 "$here/../../tests/servers/servers.py" start "$servers" >/dev/null
trap 'python3 "$here/../../tests/servers/servers.py" stop "$servers"' EXIT
# The STLS link needs the test CA trusted in this Wine prefix (never on the machine).
wine "$build/tests/servers/trust_test_ca.exe" "Z:$servers/servers.env" >/dev/null </dev/null
python3 "$here/bench.py" --build "$build" --servers "$servers/servers.env" "$@"
