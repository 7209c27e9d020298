# shellcheck shell=bash
# The Firebird client as a Windows program meets it, the private server, and
# a request to end; sourced by scripts/test-windows.

# bridge: the test fbclient.dll, a Wine builtin DLL over the Linux client of
# the program's architecture. Named fbclient.dll, Wine loads it from a
# program's folder or from the system folder like a Windows DLL.
stage_bridge() {
    local bits=32 lib=/usr/lib/i386-linux-gnu/libfbclient.so.2
    [[ $arch == x86_64 ]] && bits=64 lib=/usr/lib/x86_64-linux-gnu/libfbclient.so.2
    mkdir -p "$(dirname "$bridge_dll")"
    # The export list is in winebuild's own format, handed to it directly.
    nice "$winegcc" -m"$bits" -shared -O2 -Wall -Werror -o "$bridge_dll" \
        -Wb,-E,tests/windows/fbbridge/fbclient.exports tests/windows/fbbridge/fbbridge.c "$lib"
    mv "$bridge_dll.so" "$bridge_dll"
}

# server: a private Firebird server (scripts/fbserver); its variables
# (TORNAVEL_FB_HOST, _PASSWORD, _DATADIR) are exported for every stage after
# it, as the suite's tests read them.
stage_server() {
    scripts/fbserver start "$server_state"
    # shellcheck source=/dev/null
    source "$server_state/env"
}

# proof: a Windows program that loads fbclient.dll by name, counts
# rdb$relations on the private server and fails to log in with a wrong
# password.
stage_proof() {
    local out status=0 database=$TORNAVEL_FB_HOST:$TORNAVEL_FB_DATADIR/proof.fdb
    isql-fb -q <<<"create database '$database' user 'SYSDBA' password '$TORNAVEL_FB_PASSWORD';"
    mkdir -p "$work/proof"
    "$triple-gcc-posix" -O2 -Wall -Wextra -Werror -I"$(cross_include)" -static \
        -o "$work/proof/fbproof.exe" tests/windows/fbproof.c
    cp "$bridge_dll" "$work/proof/"
    local -x WINEPREFIX=$work/prefix-proof
    new_prefix
    out=$("$wine" "$work/proof/fbproof.exe" "$database" "$TORNAVEL_FB_PASSWORD") || status=$?
    echo "$out"
    ((status == 0)) || fail "fbproof exited with $status"
    [[ $out == *"select count(*) from rdb\$relations: "[1-9]* ]] || fail "fbproof counted no relations"
    [[ $out == *"wrong password: SQLCODE -902"* ]] || fail "a wrong password did not give the login error"
}

# ending: a console control event (Ctrl+C, Ctrl+Break) raised against a
# console program over the database layer's handler of requests to end
# (tests/windows/endingproof.cpp): the request must arrive.
stage_ending() {
    local event status
    mkdir -p "$work/ending"
    "$triple-g++-posix" -std=c++20 -O2 -Wall -Wextra -Werror -I"$(cross_include)" -Isrc -static \
        -o "$work/ending/endingproof.exe" tests/windows/endingproof.cpp src/db/ending.cpp src/db/busy.cpp
    local -x WINEPREFIX=$work/prefix-ending
    new_prefix
    # Wine gives a program a console only on a terminal: script(1) is one.
    for event in c break; do
        status=0
        script -qec "$wine $work/ending/endingproof.exe $event" /dev/null >/dev/null || status=$?
        case $status in
            0) echo "Ctrl+${event^}: the request arrived on the handler's thread" ;;
            2) echo "Ctrl+${event^}: Wine cannot raise this event here; not tried" ;;
            *) fail "Ctrl+${event^}: the request did not arrive (status $status)" ;;
        esac
    done
}

# The Firebird header for the cross compiler, in a folder of its own: ibase.h
# is the same header on both systems, but the cross compiler must see it
# alone, not the rest of the Linux headers beside it.
cross_include() {
    mkdir -p "$work/include"
    ln -sf /usr/include/ibase.h "$work/include/ibase.h"
    echo "$work/include"
}
