#!/usr/bin/env bash
# The file chooser and the message dialog under Xvfb with a window manager, driven by
# xdotool as a user would: type a path and confirm, cancel, save under a new name.
#   dialog_test.sh PATH_TO_DIALOG_PROBE
set -euo pipefail
probe=$1
for tool in Xvfb openbox xdotool wmctrl timeout; do
  if ! command -v "$tool" > /dev/null; then
    # In CI and under `make test` every suite runs: a missing piece fails.
    if [[ ${CI:-} == true || ${QV_REQUIRE_ALL:-} == 1 ]]; then echo "FAIL: $tool is not installed"; exit 1; fi
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done

# In a network namespace of its own with loopback only, so the X server, the window
# manager and anything the chooser starts reach nothing outside the test.
if [[ -z ${QV_DIALOG_TEST_NETNS:-} ]] && command -v unshare > /dev/null; then
  flags=-n
  [[ $(id -u) -eq 0 ]] || flags=-rn
  if unshare $flags true 2> /dev/null; then
    export QV_DIALOG_TEST_NETNS=1
    exec unshare $flags bash -c 'ip link set lo up 2> /dev/null || true; exec "$0" "$@"' "$0" "$@"
  fi
fi

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
  wait 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Every wait is bounded in seconds, not in rounds: on a loaded machine each round's
# programs take long to start. An X client that hangs (seen while the window manager
# starts) is given up on and asked again.
WAIT=45
x() { timeout 10 "$@"; }

# Nothing of the real user's: the chooser keeps its recent files under these.
export HOME=$work/home XDG_DATA_HOME=$work/home/data XDG_CONFIG_HOME=$work/home/config XDG_CACHE_HOME=$work/home/cache
export XDG_RUNTIME_DIR=$work/runtime GTK_USE_PORTAL=0 NO_AT_BRIDGE=1
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

# A display number of Xvfb's own choosing, so parallel tests never collide.
exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
deadline=$((SECONDS + WAIT))
until [[ -s $work/display ]]; do
  ((SECONDS < deadline)) || { echo "FAIL: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
  sleep 0.1
done
export DISPLAY=:$(tr -d '\n' < "$work/display")
openbox > "$work/openbox.log" 2>&1 &
pids+=($!)
deadline=$((SECONDS + WAIT))
until x wmctrl -m > /dev/null 2>&1; do
  ((SECONDS < deadline)) || { echo "FAIL: openbox did not start"; cat "$work/openbox.log"; exit 1; }
  sleep 0.1
done

# Waits for a window with this exact title and gives it the keyboard.
focus_window() {
  local id="" deadline=$((SECONDS + WAIT))
  until id=$(x xdotool search --onlyvisible --name "^$1\$" 2> /dev/null | head -1) && [[ -n $id ]]; do
    ((SECONDS < deadline)) || { echo "FAIL: no window titled '$1'"; return 1; }
    sleep 0.1
  done
  sleep 0.5  # let the dialog finish mapping before typing
  deadline=$((SECONDS + WAIT))
  until x xdotool windowactivate --sync "$id" 2> /dev/null || x xdotool windowfocus --sync "$id"; do
    ((SECONDS < deadline)) || { echo "FAIL: the window titled '$1' did not take the focus"; return 1; }
    sleep 0.1
  done
}

failures=0
# check NAME EXPECTED MODE OPTIONS TITLE KEYS...: run the probe, play the keys, compare.
check() {
  local name=$1 expected=$2 mode=$3 options=$4 title=$5
  shift 5
  "$probe" "$mode" "$options" > "$work/answer" 2> "$work/probe.log" &
  local probe_pid=$!
  if focus_window "$title"; then
    for step in "$@"; do
      case $step in
        type:*) xdotool type --delay 30 "${step#type:}" ;;
        key:*) xdotool key --delay 100 ${step#key:} ;;
        sleep:*) sleep "${step#sleep:}" ;;
      esac
    done
  fi
  local status=0
  local deadline=$((SECONDS + WAIT))
  while kill -0 "$probe_pid" 2> /dev/null && ((SECONDS < deadline)); do sleep 0.1; done
  if kill -0 "$probe_pid" 2> /dev/null; then kill "$probe_pid"; fi
  wait "$probe_pid" || status=$?
  local answer
  answer=$(cat "$work/answer")
  if [[ $status -eq 0 && $answer == "$expected" ]]; then
    echo "ok - $name"
  else
    echo "FAIL - $name: status $status, answer '$answer', expected '$expected'"
    sed 's/^/  probe: /' "$work/probe.log" | head -20
    failures=$((failures + 1))
  fi
}

mkdir -p "$work/files/sub folder"
touch "$work/files/sub folder/picked note.PNG" "$work/files/other.png"
picked="$work/files/sub folder/picked note.PNG"

check "open: a typed path is the answer" "\"$picked\"" open \
  '{"title":"Pick a picture","multiple":false,"directory":false,"filters":[{"name":"Images","extensions":["png","jpg"]}]}' \
  "Pick a picture" key:ctrl+l sleep:0.3 "type:$picked" sleep:0.3 key:Return

check "open: cancelled is null" "null" open \
  '{"title":"Pick nothing","multiple":false,"directory":false,"filters":[]}' \
  "Pick nothing" key:Escape

check "save: a new name in the chosen folder" "\"$work/files/new notes.md\"" save \
  "{\"title\":\"Save notes\",\"defaultPath\":\"$work/files/notes.md\",\"filters\":[]}" \
  "Save notes" key:ctrl+a "type:new notes.md" sleep:0.3 key:Return

check "message: confirmed is true" "true" message \
  '{"message":"All notes exported","title":"Export done","kind":"info"}' \
  "Export done" key:Return

[[ $failures -eq 0 ]]
