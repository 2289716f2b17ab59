#!/usr/bin/env bash
# One entry point for everything: installing what is missing, both builds, every test, the demo.
#   scripts/dev.sh demo     the docklet in the stand-in dock against a demo mail server
#   scripts/dev.sh test     every test of both builds, and the format and naming checks
#   scripts/dev.sh build    both builds
#   scripts/dev.sh style    the format and naming checks alone
#   scripts/dev.sh bench    the benchmarks
#   scripts/dev.sh release  the release zip for Windows users: dist/postwren-docklet-<version>.zip
#   scripts/dev.sh shell    a shell inside the Wine session of the Windows build
#   scripts/dev.sh screenshots [--only NAME]   PNGs of the menu and the dialogs (build/windows/screenshots)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build}
jobs=${JOBS:-$(nproc)}
source "$root/scripts/wine-session.sh"

deps() { bash "$root/scripts/install-deps.sh"; }

build_windows() {
  cmake -S "$root" -B "$build/windows" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-i686.cmake" >/dev/null
  cmake --build "$build/windows" -j "$jobs"
}

# The shipped build: only the three modules, the pictures and the zip (packaging/). Its entries carry
# the time of the last commit, so building one commit again gives the same zip.
build_release() {
  local epoch version
  epoch=$(git -C "$root" log -1 --format=%ct 2>/dev/null || echo 315532800)
  cmake -S "$root" -B "$build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-i686.cmake" -DRELEASE_DATE_EPOCH="$epoch" >/dev/null
  cmake --build "$build/release" -j "$jobs" --target release_zip
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/release/CMakeCache.txt")
  mkdir -p "$root/dist"
  cp "$build/release/release/postwren-docklet-$version.zip" "$root/dist/"
  echo "$root/dist/postwren-docklet-$version.zip"
}

# Native builds use clang so that the fuzz targets (libFuzzer) build alongside the tests.
build_native() {
  local name=$1 sanitize=$2 fuzzers=$3
  cmake -S "$root" -B "$build/$name" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DSANITIZE="$sanitize" -DBUILD_FUZZERS="$fuzzers" >/dev/null
  cmake --build "$build/$name" -j "$jobs"
}

build_all() {
  build_windows
  build_native native-asan address,undefined ON
  build_native native-tsan thread OFF
}

# The tests start and stop their own Wine session (the ctest fixture wine_session).
run_windows_tests() {
  (cd "$build/windows" && ctest --output-on-failure -j "${TEST_JOBS:-4}" "$@")
}

# .clang-format and .clang-tidy over the tree, from the two builds' compile databases.
run_style_check() {
  JOBS=$jobs python3 "$root/scripts/style_check.py" "$build/windows" "$build/native-asan"
}

run_native_tests() {
  local status=0
  (cd "$build/native-asan" && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j "$jobs" "$@") || status=$?
  (cd "$build/native-tsan" && ctest --output-on-failure -j "$jobs" -L threaded "$@") || status=$?
  return $status
}

case "${1:-help}" in
  deps) deps ;;
  build) deps; build_all ;;
  test)
    shift
    deps
    build_all
    status=0
    run_style_check || status=$?
    run_native_tests "$@" || status=$?
    run_windows_tests "$@" || status=$?
    exit $status
    ;;
  release) deps; build_release ;;
  test-windows) shift; deps; build_windows; run_windows_tests "$@" ;;
  style) deps; build_windows; build_native native-asan address,undefined ON; run_style_check ;;
  test-native) shift; deps; build_native native-asan address,undefined ON; build_native native-tsan thread OFF; run_native_tests "$@" ;;
  demo)
    shift
    deps
    build_windows
    wine_session_start "$build/windows" prefer-existing
    trap wine_session_stop EXIT
    headless=()
    [ -n "${WINE_SESSION_XVFB_PID:-}" ] && headless=(--headless)
    python3 "$root/tools/demo.py" --build "$build/windows" "${headless[@]}" "$@"
    ;;
  screenshots)
    shift
    deps
    build_windows
    wine_session_start "$build/windows"
    trap wine_session_stop EXIT
    python3 "$root/tools/screenshots.py" --build "$build/windows" "$@"
    ;;
  bench) shift; deps; build_windows; wine_session_start "$build/windows"; trap wine_session_stop EXIT; bash "$root/bench/run.sh" "$build/windows" "$@" ;;
  shell) deps; build_windows; wine_session_start "$build/windows"; trap wine_session_stop EXIT; bash -i ;;
  *) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
esac
