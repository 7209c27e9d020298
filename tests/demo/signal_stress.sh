#!/usr/bin/env bash
# On the demo's engine, which runs inside every process that opens the demo
# company and shares its locks with them all, command-line runs ended by a
# signal at any moment must never leave the engine blocked for the others, nor
# crash. Beside an open window logged in to the company and an isql-fb
# session holding a connection, RUNS runs of `tornavel enviar --simular` each
# get SIGNAL at a random moment of their first 40 ms; afterwards a new run
# still ends, the isql-fb session still answers, and the window still presses
# "Enviar".
#
#   signal_stress.sh SOURCE_DIR TORNAVEL PLUGINS [RUNS [SIGNAL]]
#
# PLUGINS is the tests' style plugin folder (the "operador" style works the
# window). RUNS defaults to 1000 and SIGNAL to TERM; the suite runs a few.
set -euo pipefail

src=$1
program=$(realpath -e -- "$2")
plugins=$(realpath -e -- "$3")
runs=${4:-1000}
sig=${5:-TERM}
tmp=$(mktemp -d "${TMPDIR:-/tmp}/tornavel-signal-stress.XXXXXX")
pids=()
cleanup() {
    # A run's subshell that a signal ends before it has become the program
    # may run this trap, being a copy of this shell: only this shell cleans.
    [[ $BASHPID == "$$" ]] || return 0
    exec 5>&- 2>/dev/null || true
    local p
    for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null || true; done
    rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
# Waits up to $2 tenths of a second for $1 to turn up in file $3.
await() {
    local i
    for ((i = 0; i < $2; i++)); do
        grep -q -- "$1" "$3" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}

unset FIREBIRD FIREBIRD_LOCK FIREBIRD_TMP WINEPREFIX ISC_USER ISC_PASSWORD
demo=$tmp/demo
timeout 120 "$src/scripts/demo-company" "$demo" "$program" >"$tmp/company.log" 2>&1 ||
    { cat "$tmp/company.log" >&2; fail "the demo company could not be made"; }
# shellcheck disable=SC1091 # made just above
. "$demo/env"
database=$demo/data/DEMO.fdb
today=$(date +%F)

# The window, worked by the tests' operator: connected, then idle or, with
# PRESS, pressing that button.
window() {
    (cd "$demo/sondel" && QT_QPA_PLATFORM=offscreen QT_PLUGIN_PATH=$plugins QT_STYLE_OVERRIDE=operador \
        TORNAVEL_OPERADOR_CONTRASENA=demo TORNAVEL_OPERADOR_PULSA=${2:-} exec tornavel) >"$1" 2>&1 &
    pids+=($!)
}
window "$tmp/window.log"
await '\[conectado\]' 600 "$tmp/window.log" || { cat "$tmp/window.log" >&2; fail "the window never connected"; }

# An isql-fb session that keeps its connection, reading from a FIFO.
mkfifo "$tmp/isql.in"
isql-fb -q "$database" <"$tmp/isql.in" >"$tmp/isql.log" 2>&1 &
pids+=($!)
exec 5>"$tmp/isql.in"
echo "select 'isql connected' from rdb\$database;" >&5
await 'isql connected' 300 "$tmp/isql.log" || { cat "$tmp/isql.log" >&2; fail "isql-fb did not connect"; }

# A run that outlives this many seconds after its signal counts as blocked.
limit=30
crashed=0
for ((n = 1; n <= runs; n++)); do
    (cd "$demo/sondel" && exec tornavel enviar --desde 2000-01-01 --hasta "$today" --simular) \
        >/dev/null 2>>"${STRESS_LOG:-$tmp/runs.log}" &
    run=$!
    sleep "0.0$((RANDOM % 40 / 10))$((RANDOM % 10))"
    kill -s "$sig" "$run" 2>/dev/null || true
    waited=0
    while kill -0 "$run" 2>/dev/null; do
        ((waited++ < limit * 10)) || fail "run $n still running ${limit} s after SIG$sig: the engine is blocked"
        sleep 0.1
    done
    status=0
    wait "$run" || status=$?
    # 128 + the signal: ended by it before it was connected, as any tool is.
    case $status in
    0 | 4 | 5 | $((128 + $(kill -l "$sig")))) ;;
    *) echo "run $n ended with status $status" >&2; crashed=$((crashed + 1)) ;;
    esac
done
((crashed == 0)) || fail "$crashed of $runs runs ended otherwise than a signal allows (a crash?); see above"

# shellcheck disable=SC2016 # expanded by that shell
timeout "$limit" bash -c 'cd "$0" && exec tornavel pendientes' "$demo/sondel" >"$tmp/after.log" 2>&1 ||
    { cat "$tmp/after.log" >&2; fail "a run after the signals did not end"; }
echo "select 'isql still answers' from rdb\$database;" >&5
await 'isql still answers' $((limit * 10)) "$tmp/isql.log" || fail "isql-fb no longer answers"
window "$tmp/press.log" bEnviar
await '\[caja\] Aviso' $((limit * 10)) "$tmp/press.log" ||
    { cat "$tmp/press.log" >&2; fail "a window could not press Enviar after the signals"; }
echo "signal_stress: $runs runs ended by SIG$sig, the engine still answers"
