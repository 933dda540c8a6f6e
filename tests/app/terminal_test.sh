#!/usr/bin/env bash
# prime_factors in a real terminal (tmux): the prompt is on screen before
# anything is typed, and after the result the program waits at the closing
# pause until Enter.
set -euo pipefail
exe=$1
dir=$(mktemp -d)
session=prime_factors_$$
trap 'tmux kill-session -t "$session" 2>/dev/null || true; rm -rf "$dir"' EXIT
printf 'Numeri primi\n2\t3\t5\t7\n' > "$dir/numeriPrimi.txt"

tmux new-session -d -s "$session" -x 160 -y 20 -c "$dir" "'$exe'; echo EXITED:\$?; sleep 60"

screen() { tmux capture-pane -p -t "$session"; }
# Waits for text to show, up to a minute: long enough for a machine busy
# with other work, as what is checked is that it shows, not how soon.
wait_for() {
  for _ in $(seq 600); do
    if screen | grep -qF -- "$1"; then return 0; fi
    sleep 0.1
  done
  echo "never appeared: $1"; screen; exit 1
}

wait_for "Inserisci il valore di N:"  # the pane drops trailing spaces
tmux send-keys -t "$session" "12" Enter
wait_for "I fattori primi di 12 sono: 2  2  3"
wait_for "Inserire un carattere e premere invio per terminare..."
# A second for a wrongly ended program to show it: a busy machine can only
# make this miss such a fault, never fail a program that waits.
sleep 1
if screen | grep -qF "EXITED"; then
  echo "ended before the closing pause was answered"; screen; exit 1
fi
tmux send-keys -t "$session" Enter
wait_for "EXITED:0"
echo "terminal dialogue ok"
