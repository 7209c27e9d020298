#!/usr/bin/env bash
# The per-folder menu entry. tornavel-crear-acceso must write an entry that
# desktop-file-validate accepts and that, launched by gio as a desktop
# launches it, starts Tornavel in that Sondel folder with that Wine prefix.
#
# Tornavel reads Sondel's settings in its working directory and, only when
# they name a connection and a company, Microsip's catalogue in the prefix.
# The catalogue here is a FIFO: the program blocking on it shows that it read
# the folder's settings and looked in the prefix the entry named. The test
# then checks its working directory and ends it, so nothing waits on a box.
#
#   crear_acceso_test.sh SCRIPT TORNAVEL_BINARY
set -euo pipefail

# shellcheck source=scripts/lib/sondel.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/sondel.sh"

script=$1
tornavel=$(realpath -e "$2")
for tool in desktop-file-validate gio; do
    command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/deps" >&2; exit 1; }
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tornavel-acceso.XXXXXX")
# Every Tornavel this test starts carries the marker, so cleanup can end
# exactly those, also one that went astray.
export TORNAVEL_ACCESO_PRUEBA=$tmp
writer=
cleanup() {
    local p
    for p in /proc/[0-9]*; do
        [[ $p/exe -ef $tornavel ]] || continue
        { tr '\0' '\n' <"$p/environ"; } 2>/dev/null | grep -qxF "TORNAVEL_ACCESO_PRUEBA=$tmp" &&
            kill -KILL "${p#/proc/}" 2>/dev/null
    done
    [[ -z $writer ]] || kill "$writer" 2>/dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT

export HOME=$tmp/home
unset XDG_DATA_HOME WINEPREFIX
export PATH=$(dirname "$tornavel"):$PATH
apps=$HOME/.local/share/applications
mkdir -p "$HOME/.wine"

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

sondel_folder() { sondel_ini "$1" DEMO DEMO; }

# Waits up to $2 tenths of a second for the file $1.
wait_for() {
    local i
    for ((i = 0; i < $2; i++)); do
        [[ -e $1 ]] && return 0
        sleep 0.1
    done
    return 1
}

# Which processes, other than $2, hold the FIFO $1 open.
holders() {
    local fd
    for fd in /proc/[0-9]*/fd/*; do
        [[ $(readlink "$fd" 2>/dev/null) == "$1" ]] || continue
        fd=${fd#/proc/}
        [[ ${fd%%/*} == "$2" ]] || echo "${fd%%/*}"
    done | sort -u
}

# Entries that are launched: the Sondel folder, the prefix option (empty for
# ~/.wine, the default), the file the entry must be, and how Exec starts.
# The names carry what the desktop format and Exec quoting must escape.
launch_cases=(
    'Sondel Cliente Ñ|wine de "Microsip" $100% `x`|tornavel-Sondel-Cliente-N.desktop|Exec=env "WINEPREFIX='
    'sondel||tornavel-sondel.desktop|Exec=tornavel'
)
for row in "${launch_cases[@]}"; do
    IFS='|' read -r name prefix file exec_start <<<"$row"
    folder=$tmp/$name
    sondel_folder "$folder"
    args=("$folder")
    if [[ -n $prefix ]]; then
        args+=(--prefijo-wine "$tmp/$prefix")
        prefix=$tmp/$prefix
    else
        prefix=$HOME/.wine
    fi
    catalogue=$prefix/drive_c/ProgramData/Microsip/ProgramData.xml
    mkdir -p "${catalogue%/*}"
    rm -f "$catalogue"
    mkfifo "$catalogue"

    # In the C locale, as a desktop session without a locale would run it.
    if ! out=$(LC_ALL=C "$script" "${args[@]}" 2>&1); then
        fail "$name: tornavel-crear-acceso failed: $out"
        continue
    fi
    entry=$apps/$file
    [[ -f $entry ]] || { fail "$name: no $entry; made: $(ls "$apps")"; continue; }
    if ! v=$(desktop-file-validate "$entry" 2>&1) || [[ -n $v ]]; then
        fail "$name: desktop-file-validate: $v"
    fi
    grep -qxF "Path=$folder" "$entry" || fail "$name: Path is not the folder: $(grep ^Path= "$entry")"
    [[ $(grep ^Exec= "$entry") == "$exec_start"* ]] || fail "$name: $(grep ^Exec= "$entry"), expected $exec_start..."

    # The writer end is opened first and held, so the program stays blocked
    # in its read until the test ends it.
    rm -f "$tmp/opened"
    (exec 3>"$catalogue"; : >"$tmp/opened"; exec sleep 60) &
    writer=$!
    gio launch "$entry" >"$tmp/gio.log" 2>&1 || fail "$name: gio launch: $(cat "$tmp/gio.log")"
    if ! wait_for "$tmp/opened" 600; then
        fail "$name: Tornavel never opened the catalogue in $prefix (wrong folder, settings or prefix)"
    else
        pid=$(holders "$(realpath "$catalogue")" "$writer")
        if [[ -z $pid || $pid == *$'\n'* ]]; then
            fail "$name: cannot tell which process reads the catalogue: '$pid'"
        else
            [[ /proc/$pid/exe -ef $tornavel ]] || fail "$name: the catalogue is read by $(readlink /proc/$pid/exe)"
            [[ $(readlink "/proc/$pid/cwd") == "$folder" ]] ||
                fail "$name: Tornavel runs in $(readlink "/proc/$pid/cwd"), not in $folder"
            kill -KILL "$pid" 2>/dev/null || true
        fi
    fi
    kill "$writer" 2>/dev/null || true
    wait "$writer" 2>/dev/null || true
done

# Runs that must write nothing new (or, last, rewrite the entry of the same
# folder): description, exit status, part of the message, arguments split at ";".
mkdir -p "$tmp/vacia" "$tmp/otra/sondel" "$tmp/wine\\z"
sondel_folder "$tmp/otra/sondel"
script_cases=(
    "folder missing|1|no existe|$tmp/no-existe"
    "folder without Sondel's settings|1|no es la carpeta de Sondel|$tmp/vacia"
    "prefix missing|1|el prefijo de Wine|$tmp/sondel;--prefijo-wine;$tmp/no-hay"
    "prefix Tornavel cannot read|1|no puede usar un prefijo|$tmp/sondel;--prefijo-wine;$tmp/wine\\z"
    "name taken by another folder|1|para otra carpeta|$tmp/otra/sondel"
    "no folder given|2|Uso:|"
    "unknown option|2|Uso:|$tmp/sondel;--desconocida"
    "option without its value|1|falta el valor|$tmp/sondel;--nombre"
    "same folder again|0|Acceso creado|$tmp/sondel"
)
for row in "${script_cases[@]}"; do
    IFS='|' read -r what want_rc want_text argline <<<"$row"
    IFS=';' read -r -a args <<<"$argline"
    before=$(cd "$apps" && sha256sum -- * | sort)
    rc=0
    out=$("$script" "${args[@]}" 2>&1) || rc=$?
    ((rc == want_rc)) || fail "$what: exit status $rc, expected $want_rc: $out"
    [[ $out == *"$want_text"* ]] || fail "$what: message '$out' lacks '$want_text'"
    [[ $(cd "$apps" && sha256sum -- * | sort) == "$before" ]] || fail "$what: the entries changed"
done

((failures == 0)) && echo "all menu-entry checks passed"
exit $((failures > 0))
