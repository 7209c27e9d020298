# shellcheck shell=bash
# What the stages of scripts/test-windows share: Wine, the scratch folder and
# what ends with the script, the prefixes and what goes into them, and an X
# server. What one file's stages alone use is in that file.
# Sourced by scripts/test-windows after it has set `root` and `arch`.

# Debian's wine packages keep their programs out of PATH.
wine_program() {
    local p=/usr/lib/wine/$1
    [[ -x $p ]] || p=$(command -v "$1" || true)
    echo "$p"
}
wine=$(wine_program wine)
wine64=$(wine_program wine64)
wineserver=$(wine_program wineserver)
winegcc=$(wine_program winegcc)
# The loader of the program's own architecture.
program_wine=$wine
[[ $arch == x86_64 ]] && program_wine=$wine64

triple=$arch-w64-mingw32
jobs=$(($(nproc) < 2 ? $(nproc) : 2))
version=$(sed -n 's/^project(tornavel VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
# The window's caption, from where the build takes it.
title=$(sed -n 's/^set(TORNAVEL_WINDOW_TITLE "\(.*\)")$/\1/p' "$root/CMakeLists.txt")
cache=${TORNAVEL_CACHE:-$HOME/.cache/tornavel}
# The Linux build that the settings, cli and screenshot stages compare with.
native=$root/build/wine-compare
# What scripts/build-windows made: the installer's folder and the installer.
built_stage=$root/build/windows/stage
built_setup=$root/build/windows/tornavel-$version-setup.exe

work=$(mktemp -d "${TMPDIR:-/tmp}/tornavel-windows.XXXXXX")
# What the stages make and hand on to the stages that need them (the table's
# `needs`): the test fbclient.dll (bridge), the private server's state folder
# (server; its variables are exported once it runs) and the prefix the real
# installer installed into (program).
bridge_dll=$work/bridge/fbclient.dll
server_state=$work/server
program_prefix=$work/prefix-program

# No Mono or Gecko installers, no debug chatter, a UTF-8 locale so that the
# accented names reach reg.exe intact, and no display unless a stage makes one.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY

# What the stages started ends with the script, whatever happens: the
# prefixes' wineservers, the background processes (by their ids) and the
# private server.
prefixes=()
own_pids=()
cleanup() {
    local p
    for p in "${prefixes[@]}"; do
        WINEPREFIX=$p "$wineserver" -k 2>/dev/null || true
    done
    for p in "${own_pids[@]}"; do
        kill "$p" 2>/dev/null || true
    done
    "$root/scripts/fbserver" stop "$server_state" 2>/dev/null || true
    [[ -n ${TORNAVEL_KEEP_WORK:-} ]] || rm -rf "$work"
}
trap cleanup EXIT

# Runs a command in the background and keeps its id for stop_own and cleanup;
# the id is in `last_pid`.
start_own() {
    "$@" &
    last_pid=$!
    own_pids+=("$last_pid")
}

# Ends processes this script started in the background, by their ids.
stop_own() {
    local p kept=() q
    for p in "$@"; do
        kill "$p" 2>/dev/null || true
        wait "$p" 2>/dev/null || true
    done
    for q in "${own_pids[@]}"; do
        [[ " $* " == *" $q "* ]] || kept+=("$q")
    done
    own_pids=("${kept[@]}")
}

failures=0
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}

# wait_for SECONDS COMMAND...: runs COMMAND until it succeeds, for at most
# SECONDS; fails when it never did. For what a stage must see happen (a file,
# a line in it, a state of the server), not for a time.
wait_for() {
    local seconds=$1 start=$SECONDS
    shift
    until "$@"; do
        ((SECONDS - start < seconds)) || return 1
        sleep 0.1
    done
}
has_text() { [[ -f $1 ]] && grep -qF -- "$2" "$1"; }
gone() { ! kill -0 "$1" 2>/dev/null; }

winpath() { # an absolute Linux path as Wine's Z: drive shows it
    local p
    p=$(readlink -f "$1")
    echo "Z:${p//\//\\}"
}

# A fresh prefix in WINEPREFIX, 64-bit with its 32-bit half, as a 64-bit
# Windows is; quiet unless it fails. Its first session ends before this
# returns: that session's desktop has no display, and a program started in it
# would show its windows nowhere.
new_prefix() {
    prefixes+=("$WINEPREFIX")
    if ! "$wine64" wineboot --init >"$WINEPREFIX.wineboot.log" 2>&1; then
        cat "$WINEPREFIX.wineboot.log" >&2
        exit 1
    fi
    "$wineserver" -w
}

c_drive() { echo "$WINEPREFIX/drive_c"; }
# Where the installer puts the program of this architecture, in Windows' and
# in Linux's terms.
program_dir_windows() {
    if [[ $arch == x86_64 ]]; then echo 'C:\Program Files\Tornavel'; else echo 'C:\Program Files (x86)\Tornavel'; fi
}
program_dir() {
    local dir
    dir=$(program_dir_windows)
    dir=${dir#C:\\}
    echo "$(c_drive)/${dir//\\//}"
}
install_log() { iconv -f UTF-16 -t UTF-8 "$(program_dir)/instalacion.log" | tr -d '\r'; }

# Windows puts a program's fonts in its Fonts folder; Wine's own copy of
# Tahoma, outside the prefix, is not among the fonts Qt lists, nor does
# Debian's Wine search it: in the prefix's Fonts folder it is found, as on
# Windows.
install_tahoma() {
    cp /usr/share/wine/fonts/tahoma.ttf /usr/share/wine/fonts/tahomabd.ttf "$(c_drive)/windows/Fonts/"
}

# The test fbclient.dll as the workstation's Firebird client, in the system
# folder of the program's architecture.
install_bridge() {
    local system=syswow64
    [[ $arch == x86_64 ]] && system=system32
    cp "$bridge_dll" "$(c_drive)/windows/$system/fbclient.dll"
}

# start_x: an X server of the script's own on a free display, in `display`;
# its id is in own_pids and in `desktop`, for stop_own.
start_x() {
    local number=$work/x-display.$BASHPID
    rm -f "$number"
    start_own Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$number" 2>/dev/null
    desktop=("$last_pid")
    wait_for 30 test -s "$number" || { fail "Xvfb did not start"; return 1; }
    display=:$(<"$number")
}
