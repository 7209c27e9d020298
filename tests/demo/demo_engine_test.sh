#!/usr/bin/env bash
# The demo's embedded engine shares the demo company between processes: while
# one process holds a connection with an open transaction, a second one
# connects, queues a row and commits, and the first then sees that row. The
# engine as packaged refuses the second process ("Database already opened
# with engine instance, incompatible with current").
#
#   demo_engine_test.sh SOURCE_DIR
set -euo pipefail

src=$1
tmp=$(mktemp -d "${TMPDIR:-/tmp}/tornavel-demo-engine.XXXXXX")
first=
cleanup() {
    exec 5>&- 2>/dev/null || true
    [[ -z $first ]] || kill "$first" 2>/dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT

# As scripts/demo sets up its engine.
"$src/scripts/demo-engine" "$tmp/engine"
mkdir -p "$tmp/lock" "$tmp/tmp"
export FIREBIRD=$tmp/engine/root FIREBIRD_LOCK=$tmp/lock FIREBIRD_TMP=$tmp/tmp
unset ISC_USER ISC_PASSWORD
# The real program: where isql-fb is a wrapper, it sets FIREBIRD itself.
# shellcheck source=scripts/lib/firebird.sh
source "$src/scripts/lib/firebird.sh"
isql=$(fb_program "$(fb_client_version)" isql-fb)

database=$tmp/DEMO.fdb
sed "s|@DATABASE@|$database|" "$src/scripts/demo-company.sql" >"$tmp/company.sql"
timeout 120 "$isql" -q -b -i "$tmp/company.sql" >"$tmp/company.log" 2>&1 || {
    cat "$tmp/company.log" >&2
    echo "FAIL: the demo company could not be made" >&2
    exit 1
}

# The first process reads its statements from a FIFO and keeps its
# connection until the FIFO is closed.
mkfifo "$tmp/first.in"
timeout 120 "$isql" -q "$database" -user SYSDBA <"$tmp/first.in" >"$tmp/first.log" 2>&1 &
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
timeout 60 "$isql" -q -b "$database" -user SYSDBA >"$tmp/second.log" 2>&1 <<'SQL' || rc=$?
insert into exp_sync_id (tabla_id, id, d_tipo) values (4242, 1, 'U');
commit;
SQL
if ((rc != 0)); then
    cat "$tmp/second.log" >&2
    echo "FAIL: a second process could not use the demo company while the first held it" >&2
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
