#!/usr/bin/env bash
# The Wine session (prefix, Xvfb, wineserver) of one Windows build as a ctest fixture, so that plain
# ctest runs the Windows tests on its own: `start` leaves the session running and writes what the
# tests need to BUILD_DIR/wine-session/env (read by wine-run.sh); `stop` ends it.
#   wine-session-fixture.sh start|stop BUILD_DIR
set -euo pipefail
action=$1
build=$(cd "$2" && pwd)
state="$build/wine-session"
source "$(dirname "${BASH_SOURCE[0]}")/wine-session.sh"

case "$action" in
  start)
    # A session left over from an interrupted run goes first.
    if [ -f "$state/env" ]; then
      "$0" stop "$build" || true
    fi
    mkdir -p "$state"
    # Nothing started here may hold ctest's output pipes open, or ctest would wait for it.
    wine_session_start "$build" </dev/null >/dev/null 2>&1
    {
      printf 'export WINEPREFIX=%q WINEARCH=%q WINEDEBUG=%q WINEDLLOVERRIDES=%q DISPLAY=%q\n' \
        "$WINEPREFIX" "$WINEARCH" "$WINEDEBUG" "$WINEDLLOVERRIDES" "$DISPLAY"
      printf 'WINE_SESSION_XVFB_PID=%q\n' "${WINE_SESSION_XVFB_PID:-}"
    } >"$state/env"
    echo "Wine session on display $DISPLAY"
    ;;
  stop)
    [ -f "$state/env" ] || exit 0
    source "$state/env"
    wine_session_stop
    rm -f "$state/env"
    ;;
  *)
    echo "usage: $0 start|stop BUILD_DIR" >&2
    exit 2
    ;;
esac
