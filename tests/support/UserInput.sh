# A person's input for the tests that drive an installed program: keys and clicks go through
# the display server (xdotool; it reaches Wine's windows as well), never to a window object.
# Sourced. Every wait polls its condition and has a bound.

# wait_until <what> <seconds> <command...>: polls the command until it succeeds; says what
# did not come and fails once the seconds have passed.
wait_until() {
  local what=$1 limit=$2
  shift 2
  local deadline=$((SECONDS + limit))
  until "$@"; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "FAILED: no $what within $limit s"
      return 1
    fi
    sleep 0.2
  done
}

# window_named <title>: the id of a shown window with exactly that title; empty when none.
window_named() {
  local pattern
  pattern=$(printf '%s' "$1" | sed 's/[][\.*^$+?(){}|]/\\&/g')
  xdotool search --onlyvisible --name "^$pattern\$" 2>/dev/null | tail -n 1
}
shows_window() { [ -n "$(window_named "$1")" ]; }
no_window() { [ -z "$(window_named "$1")" ]; }

# keys_to <title> <key...>: gives the window the focus as a click on its frame would, then
# types the keys (xdotool key names: Tab, space, Return, alt+n ...).
keys_to() {
  local id
  id=$(window_named "$1")
  [ -n "$id" ] || { echo "FAILED: no window \"$1\" to type into"; return 1; }
  shift
  xdotool windowfocus --sync "$id" key --delay 100 "$@"
}

# key_until <title> <seconds> <key> <command...>: types the key into the window again and
# again until the command succeeds: for a page that comes up once the program has done its
# part, where a key pressed too early lands on the page before, which ignores it.
key_until() {
  local title=$1 limit=$2 key=$3
  shift 3
  local deadline=$((SECONDS + limit))
  until "$@"; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "FAILED: $key in \"$title\" did not lead to $* within $limit s"
      return 1
    fi
    keys_to "$title" "$key" || return 1
    sleep 0.5
  done
}

# click_at <x> <y>: a click of the left button at that point of the screen.
click_at() { xdotool mousemove --sync "$1" "$2" click 1; }
