#!/usr/bin/env bash
# The Windows build's test emulator: runs a program under wine inside the build's Wine session, which
# the ctest fixture wine_session starts (scripts/wine-session-fixture.sh). Without a session file it
# uses the environment it was given (a session that scripts/dev.sh started).
#   wine-run.sh BUILD_DIR program.exe [args...]
set -euo pipefail
session="$1/wine-session/env"
shift
if [ -f "$session" ]; then
  # shellcheck disable=SC1090
  source "$session"
fi
exec wine "$@"
