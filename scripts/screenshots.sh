#!/usr/bin/env bash
# Makes the README's pictures of the wizard again: starts a simulated Q86 (as scripts/demo.sh
# does) and the loader under Xvfb, walks a typical run with the keyboard and captures the
# wizard at detection, component choice, the main firmware transfer with its time left, and
# the summary, as docs/detection.png, components.png, transfer.png and summary.png.
# SHOTS_DIR=folder puts them elsewhere; LANG=de_DE.UTF-8 shows the German pages.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${BUILD_DIR:-build}
shots=$(realpath -m "${SHOTS_DIR:-docs}")

if [ -z "${SHOTS_UNDER_XVFB:-}" ]; then
  bash scripts/build-targets.sh loader unitsim
  export SHOTS_UNDER_XVFB=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" bash "$0" "$@"
fi

work=$(mktemp -d)
loader_pid=""
cleanup() {
  [ -z "$loader_pid" ] || kill "$loader_pid" 2>/dev/null || true
  [ -z "${sim_pid:-}" ] || kill "$sim_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

coproc UNITSIM {
  exec "$root/$build/sim/unitsim" --model Q86 --build Q86_LW82R --config 20000001 \
    --main-version v1.20 --lcd-version v1.12 --dsp-version v1.05b \
    --video-version v1.08 --lumora-version v3.6.2 --pace slave --ignore-stdin \
    2>"$work/unitsim.log"
}
sim_pid=$UNITSIM_PID
read -r -t 10 port <&"${UNITSIM[0]}" || { echo "the simulated unit did not start" >&2; exit 1; }

cd "$work"
"$root/$build/app/loader" -com "$port" -auto >loader.out 2>&1 &
loader_pid=$!

# wait_for <what> <seconds> <command...>: polls the command until it succeeds.
wait_for() {
  local what=$1 limit=$2
  shift 2
  local deadline=$((SECONDS + limit))
  until "$@"; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "screenshots: no $what within $limit s; the loader's log:" >&2
      cat log.txt >&2 || true
      exit 1
    fi
    sleep 0.2
  done
}
logged() { grep -q -- "$1" log.txt 2>/dev/null; }
# The loader's only shown top-level window (licence, then the wizard).
window() { xdotool search --onlyvisible --pid "$loader_pid" 2>/dev/null | tail -n 1; }
has_window() { [ -n "$(window)" ]; }
# Without a window manager the focus goes where it is put.
press() {
  local id
  id=$(window)
  [ -n "$id" ] || { echo "screenshots: the loader has no window" >&2; exit 1; }
  xdotool windowfocus --sync "$id" key "$@"
}
# Next by its mnemonic in the language shown: the focus may sit on a list or on Exit.
next_label=$(TEXTDOMAINDIR="$root/$build/locale" gettext -d loader "&Next")
next_key=alt+$(printf '%s' "${next_label#*&}" | cut -c1 | tr '[:upper:]' '[:lower:]')
shoot() {
  mkdir -p "$shots"
  import -window "$(window)" "$shots/$1.png"
  echo "$shots/$1.png"
}
press_until_logged() {
  local line=$1 deadline=$((SECONDS + 60))
  until logged "$line"; do
    [ "$SECONDS" -lt "$deadline" ] || { echo "screenshots: no \"$line\"" >&2; exit 1; }
    press "$next_key"
    sleep 0.5
  done
}

# The licence agreement: its default button declines, so Tab goes to "I Agree" first.
wait_for "licence agreement" 30 has_window
press Tab space
wait_for "detection" 30 logged ": found Q86 on "
wait_for "version read-out" 10 logged ": main build: "
sleep 8  # the unit powers its modules on: the gauge moves for about 30 s
shoot detection

# Hardware selection shows what detection found; Next leads to the component choice.
wait_for "hardware selection" 60 logged ": UART version: \|: Lumora/OSD version: "
press_until_logged "user selection: Model="
sleep 1  # the component page lays itself out
shoot components

press_until_logged "components selected: "
wait_for "main firmware transfer" 120 logged "start main upgrade"
# The time left shows once a few blocks have gone (the line's real rate: about 25 s).
wait_for "blocks under way" 120 logged ": download boot loader OK"
sleep 8
shoot transfer

wait_for "summary" 900 logged ": result: "
sleep 1
shoot summary
