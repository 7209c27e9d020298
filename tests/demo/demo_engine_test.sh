#!/usr/bin/env bash
# The demo's embedded engine shares the demo company between processes: while
# one process holds a connection with an open transaction, a second one
# connects, queues a row and commits, and the first then sees that row. The
# engine as packaged refuses the second process ("Database already opened
# with engine instance, incompatible with current"). The demo is made by
# scripts/demo-company, and every process here takes the engine's settings
# from the demo's env file, as its one-liners do; so does an order of the
# command line run while the first process holds the company.
#
#   demo_engine_test.sh SOURCE_DIR TORNAVEL
set -euo pipefail

src=$1
program=$2
tmp=$(mktemp -d "${TMPDIR:-/tmp}/tornavel-demo-engine.XXXXXX")
first=
cleanup() {
    exec 5>&- 2>/dev/null || true
    [[ -z $first ]] || kill "$first" 2>/dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT

# Whatever the test's own environment says of an engine, a prefix or a
# password, the demo's env file alone must give it.
unset FIREBIRD FIREBIRD_LOCK FIREBIRD_TMP WINEPREFIX ISC_USER ISC_PASSWORD
demo=$tmp/demo
timeout 120 "$src/scripts/demo-company" "$demo" "$program" >"$tmp/company.log" 2>&1 || {
    cat "$tmp/company.log" >&2
    echo "FAIL: the demo company could not be made" >&2
    exit 1
}
database=$demo/data/DEMO.fdb
# A shell of its own for each process, as a user starts one from the
# one-liners: "${in_demo[@]}" PROGRAM ARGS... is sh -c '. DEMO/env && ...'.
# shellcheck disable=SC2016 # expanded by that shell
in_demo=(sh -c '. "$0/env" && exec "$@"' "$demo")

# The first process reads its statements from a FIFO and keeps its
# connection until the FIFO is closed.
mkfifo "$tmp/first.in"
timeout 120 "${in_demo[@]}" isql-fb -q "$database" <"$tmp/first.in" >"$tmp/first.log" 2>&1 &
first=$!
exec 5>"$tmp/first.in"
echo "select 'first connected' from rdb\$database;" >&5
for ((i = 0; i < 300; i++)); do
    grep -q 'first connected' "$tmp/first.log" && break
    sleep 0.1
done
grep -q 'first connected' "$tmp/first.log" || {
    cat "$tmp/first.log" >&2
    echo "FAIL: the first process did not connect" >&2
    exit 1
}

rc=0
timeout 60 "${in_demo[@]}" isql-fb -q -b "$database" >"$tmp/second.log" 2>&1 <<'SQL' || rc=$?
insert into exp_sync_id (tabla_id, id, d_tipo) values (4242, 1, 'U');
commit;
SQL
if ((rc != 0)); then
    cat "$tmp/second.log" >&2
    echo "FAIL: a second process could not use the demo company while the first held it" >&2
    exit 1
fi

# The command line's own one-liner, while the first process holds the company.
rc=0
out=$(cd "$tmp" && timeout 60 "${in_demo[@]}" tornavel pendientes --carpeta demo/sondel </dev/null 2>"$tmp/pendientes.err") || rc=$?
if ((rc != 0)) || [[ $out != "Documentos de inventario en la cola: 0" ]]; then
    echo "tornavel pendientes said: $out (exit status $rc)" >&2
    cat "$tmp/pendientes.err" >&2
    echo "FAIL: the command line could not count the demo's queue while another process held it" >&2
    exit 1
fi

# isql's transaction is a snapshot: commit to see the second process's row.
echo "commit; select 'queued=' || count(*) from exp_sync_id where tabla_id = 4242;" >&5
exec 5>&-
wait "$first" || true
first=
if ! grep -q 'queued=1' "$tmp/first.log"; then
    cat "$tmp/first.log" >&2
    echo "FAIL: the first process does not see the second one's row" >&2
    exit 1
fi
echo "two processes shared the demo company"
