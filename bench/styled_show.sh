#!/usr/bin/env bash
# Start to styled show of the real window: for each round a fresh simulated machine, a
# graphical start of the installer, and the time until its log says "[ui] ready styled=true"
# and until the window is mapped. The first round warms the caches and is not counted.
# Run it under an X server: tests/support/with_xvfb.sh bench/styled_show.sh [--rounds N] [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=5
build=build
while (($#)); do
  case "$1" in
    --rounds) rounds=$2; shift 2 ;;
    *) build=$1; shift ;;
  esac
done
[[ -n "${DISPLAY:-}" ]] || { echo "styled_show: needs an X server (tests/support/with_xvfb.sh)" >&2; exit 2; }

work=$(mktemp -d)
app=""
cleanup() {
  [[ -n "$app" ]] && kill "$app" 2>/dev/null && wait "$app" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

now_ms() { date +%s%3N; }

# One start; prints "styled_ms shown_ms log_seconds" or fails after 10 s.
one_round() {
  local machine="$work/machine-$1"
  "$build/winsim/winsim" init "$machine" >/dev/null
  local log="$machine/Users/user/AppData/Local/org.vemnu.quillon-installer/installer.log"
  local start styled="" shown=""
  start=$(now_ms)
  (
    eval "$("$build/winsim/winsim" env "$machine")"
    export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime"
    exec "$build/quillon-installer"
  ) >/dev/null 2>&1 &
  app=$!
  for _ in $(seq 1000); do
    [[ -z "$shown" ]] && xdotool search --onlyvisible --pid "$app" >/dev/null 2>&1 && shown=$(($(now_ms) - start))
    [[ -z "$styled" ]] && grep -q 'ready styled=true' "$log" 2>/dev/null && styled=$(($(now_ms) - start))
    [[ -n "$styled" && -n "$shown" ]] && break
    sleep 0.01
  done
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  app=""
  [[ -n "$styled" && -n "$shown" ]] || { echo "styled_show: no styled show within 10 s" >&2; return 1; }
  echo "$styled $shown $(grep -o '\[ *[0-9.]*s\] \[ui\] ready styled=true' "$log" | grep -o '[0-9.]*s' | head -1)"
}

mkdir -p "$work/home" && mkdir -m 700 -p "$work/runtime"
one_round warm >/dev/null
echo "round styled_ms shown_ms log_elapsed"
results=()
for round in $(seq "$rounds"); do
  line=$(one_round "$round")
  echo "$round $line"
  results+=("${line%% *}")
done
sorted=$(printf '%s\n' "${results[@]}" | sort -n)
echo "styled show: median $(sed -n "$(((rounds + 1) / 2))p" <<<"$sorted") ms, min $(head -1 <<<"$sorted") ms, max $(tail -1 <<<"$sorted") ms (fallback at 900 ms after set-up)"
