#!/bin/sh
# The Wine wrapper with a stand-in for Wine: a run that Wine ends with a lost
# server connection is started again, a real failure is not, and the caller
# gets one run's standard output, standard error and exit status.
# Usage: wine_run_test.sh PATH_TO_WINE_RUN
set -eu
wine_run=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/prefix"
: >"$dir/prefix.ready"

# The stand-in loses the connection as many times as the count file says,
# then echoes its arguments and its input and ends with status 3.
cat >"$dir/wine" <<'WINE'
#!/bin/sh
n=$(cat "$COUNT")
echo $((n - 1)) >"$COUNT"
echo started >>"$COUNT.runs"
if [ "$n" -gt 0 ]; then
  echo "wine client error:0: recvmsg: Connection reset by peer" >&2
  exit 1
fi
if [ "$1" = fails ]; then
  echo "a real failure" >&2
  exit 1
fi
[ "$1" = silent ] && exit 4
echo "args: $*"
cat
echo "to standard error" >&2
exit 3
WINE
chmod +x "$dir/wine"
export WINE="$dir/wine" COUNT="$dir/count"

fail() { echo "FAILED: $1"; exit 1; }

# case: arguments
#   lost connections, expected status, expected runs, expected stdout, expected stderr
check() {
  name=$1 losses=$2 want_status=$3 want_runs=$4 want_out=$5 want_err=$6
  shift 6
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
check "connected at once" 0 3 1 "args: a b
typed" "to standard error" a b
check "lost twice, then ran" 2 3 3 "args: a b
typed" "to standard error" a b
check "lost every time: gives up after five runs" 9 1 5 "" "$lost_line" a b
check "a real failure is not run again" 0 1 1 "" "a real failure" fails
check "a silent failure says how it ended" 0 4 1 "" \
  "wine_run: silent ended with status 4 (attempt 1), nothing on standard error" silent
echo "all cases passed"
