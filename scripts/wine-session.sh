# Sourced by dev.sh: a Wine session of its own for one build tree (prefix, display, wineserver).
# Nothing outside the build tree is changed.

wine_session_env() {
  local windows_build=$1
  export WINEPREFIX="$(cd "$windows_build" && pwd)/wineprefix"
  export WINEARCH=win32
  export WINEDEBUG=${WINEDEBUG:--all}
  export WINEDLLOVERRIDES="mscoree,mshtml="
}

# Starts Xvfb on a free display unless DISPLAY already names a working one (the demo uses the
# user's display when there is one).
wine_session_display() {
  if [ "${1:-}" = "prefer-existing" ] && [ -n "${DISPLAY:-}" ]; then
    local shown=${DISPLAY#*:}
    shown=${shown%%.*}
    [ -S "/tmp/.X11-unix/X$shown" ] && return 0
  fi
  local n=90
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
  WINE_SESSION_XVFB_PID=$!
  export DISPLAY=":$n"
  for _ in $(seq 1 100); do
    [ -e "/tmp/.X11-unix/X$n" ] && return 0
    sleep 0.05
  done
  echo "Xvfb did not start on :$n" >&2
  return 1
}

# Creates the prefix once (32-bit, with the registry settings tests rely on) and primes a wineserver.
wine_session_start() {
  local windows_build=$1
  local mode=${2:-}
  wine_session_env "$windows_build"
  wine_session_display "$mode"
  if [ ! -f "$WINEPREFIX/.prefix-ready" ]; then
    rm -rf "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1 </dev/null
    wine regedit /S "$(dirname "${BASH_SOURCE[0]}")/wine-prefix.reg" >/dev/null 2>&1 </dev/null
    wineserver -w
    touch "$WINEPREFIX/.prefix-ready"
  fi
  # Wine's own fonts (fonts-wine), which this Wine does not put into a new prefix: "MS Sans Serif", the
  # dialogs' font, gets the metrics of the one on Windows (fonts standing in for it are wider and dialog
  # texts come out cut), and Marlett draws the caption buttons and scroll arrows.
  local wine_fonts=/usr/share/wine/fonts fonts="$WINEPREFIX/drive_c/windows/Fonts"
  if [ -f "$wine_fonts/sserife.fon" ] && [ -d "$fonts" ] && [ ! -f "$fonts/sserife.fon" ]; then
    cp "$wine_fonts"/* "$fonts/"
  fi
  wineserver -p
  wine wineboot >/dev/null 2>&1 </dev/null
  # Wine's desktop process quits with the last GUI program and restarts with the next one's stdout,
  # which makes captured output wait; one hidden window kept alive avoids that.
  if [ -f "$windows_build/tools/wine-keepalive.exe" ]; then
    wine "$windows_build/tools/wine-keepalive.exe" >/dev/null 2>&1 </dev/null &
  fi
}

wine_session_stop() {
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "${WINE_SESSION_XVFB_PID:-}" ]; then
    kill "$WINE_SESSION_XVFB_PID" 2>/dev/null || true
    wait "$WINE_SESSION_XVFB_PID" 2>/dev/null || true
    WINE_SESSION_XVFB_PID=
  fi
}
