#!/bin/sh
# The Wine wrapper with a stand-in for Wine: a run that Wine ends with a lost
# server connection is started again, a real failure is not, and the caller
# gets one run's standard output, standard error and exit status. Wine loses
# its server in one of two ways: with a line on standard error, or without a
# word and with status 1.
# Usage: wine_run_test.sh PATH_TO_WINE_RUN
set -eu
wine_run=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/prefix"
: >"$dir/prefix.ready"

# The stand-in loses the server as many times as the count file says, in the
# way LOSS names, then echoes its arguments and its input and ends with
# status 3.
cat >"$dir/wine" <<'WINE'
#!/bin/sh
n=$(cat "$COUNT")
echo $((n - 1)) >"$COUNT"
echo started >>"$COUNT.runs"
if [ "$n" -gt 0 ]; then
  [ "$LOSS" = reset ] && echo "wine client error:0: recvmsg: Connection reset by peer" >&2
  exit 1
fi
if [ "$1" = fails ]; then
  echo "a real failure" >&2
  exit 1
fi
[ "$1" = silent ] && exit 4
[ "$1" = quiet ] && { echo "on standard output only"; exit 5; }
echo "args: $*"
cat
echo "to standard error" >&2
exit 3
WINE
chmod +x "$dir/wine"
export WINE="$dir/wine" COUNT="$dir/count"

fail() { echo "FAILED: $1"; exit 1; }

# case: arguments
#   how and how often the server is lost, expected status, expected runs,
#   expected stdout, expected stderr
check() {
  name=$1 LOSS=$2 losses=$3 want_status=$4 want_runs=$5 want_out=$6 want_err=$7
  shift 7
  export LOSS
  echo "$losses" >"$COUNT"
  rm -f "$COUNT.runs"
  status=0
  printf 'typed\n' | "$wine_run" "$dir/prefix" "$@" >"$dir/out" 2>"$dir/err" || status=$?
  [ "$status" -eq "$want_status" ] || fail "$name: status $status, not $want_status"
  runs=$(wc -l <"$COUNT.runs")
  [ "$runs" -eq "$want_runs" ] || fail "$name: $runs runs, not $want_runs"
  [ "$(cat "$dir/out")" = "$want_out" ] || fail "$name: standard output was: $(cat "$dir/out")"
  [ "$(cat "$dir/err")" = "$want_err" ] || fail "$name: standard error was: $(cat "$dir/err")"
}

lost_line="wine client error:0: recvmsg: Connection reset by peer"
check "connected at once" reset 0 3 1 "args: a b
typed" "to standard error" a b
check "lost twice, then ran" reset 2 3 3 "args: a b
typed" "to standard error" a b
check "lost twice without a word, then ran" silent 2 3 3 "args: a b
typed" "to standard error" a b
check "lost every time: gives up after five runs" reset 9 1 5 "" "$lost_line" a b
check "a real failure is not run again" reset 0 1 1 "" "a real failure" fails
check "a failure with output is not run again" reset 0 5 1 "on standard output only" \
  "wine_run: quiet ended with status 5 (attempt 1), nothing on standard error" quiet
check "a failure without a word is run again, then says how it ended" reset 0 4 5 "" \
  "wine_run: silent ended with status 4 (attempt 5), nothing on standard error" silent
echo "all cases passed"
