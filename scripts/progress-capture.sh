#!/usr/bin/env bash
# Shows the progress display as a terminal shows it: runs convert, run and roundtrip on a
# generated orchestral score inside tmux and prints the pane's lines as they change, then the
# pane at the end, where the display has been erased.
#
#   bash scripts/progress-capture.sh [STAVES MEASURES]
#
# Uses $ZK_BUILD_DIR/native/zklamello (build it first); tmux comes with scripts/setup.sh.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ZK_BUILD_DIR:-$root/build}"
command="$build/native/zklamello"
staves="${1:-40}"
measures="${2:-400}"
[[ -x "$command" ]] || { echo "progress-capture: build $command first" >&2; exit 1; }

work="$(mktemp -d)"
socket="zk-progress-$$"
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
bash "$root/scripts/orchestral-score.sh" "$staves" "$measures" >"$work/score.musicxml"

# One command in a fresh pane 100 columns wide, its standard output into a file, so that the pane
# shows standard error alone; the pane's text each time it changes.
capture() {
  local name="$1"
  shift
  echo "== zklamello $*"
  tmux -L "$socket" new-session -d -s "$name" -x 100 -y 6 \
    "cd '$work' && '$command' $* >stdout.txt; echo \"exit status \$?\"; sleep 600"
  local last="" now=""
  for _ in $(seq 1 1200); do
    now="$(tmux -L "$socket" capture-pane -p -t "$name" | sed '/^$/d')"
    if [[ "$now" != "$last" ]]; then
      if [[ -z "$now" ]]; then echo "  (the pane is empty)"; else printf '%s\n' "$now" | sed 's/^/  | /'; fi
      last="$now"
    fi
    [[ "$now" == *"exit status"* ]] && break
    sleep 0.25
  done
  tmux -L "$socket" kill-session -t "$name"
}

capture convert "convert score.musicxml -o copy.musicxml"
capture run "run Chord\ Lines/Transpose score.musicxml -o moved.musicxml --set 'Interval=Third' --yes"
capture roundtrip "roundtrip score.musicxml"
cp "$root"/samples/*.musicxml "$work"
for copy in 1 2 3 4 5 6 7 8; do cp "$work/score.musicxml" "$work/score$copy.musicxml"; done
capture batch "convert score?.musicxml sample.musicxml -d copies -j 4"
