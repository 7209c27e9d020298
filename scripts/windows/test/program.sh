# shellcheck shell=bash
# The real program as scripts/build-windows made it: installed, its command
# line, its window, its console twin and the end of a Windows session;
# sourced by scripts/test-windows.

# program: the real installer (scripts/build-windows) installed silently into
# a fresh prefix (program_prefix, which cli and screenshot use) with the
# bridge as the workstation's Firebird client, and a Sondel folder whose
# settings and Microsip catalogue name the demo company on the private server.
stage_program() {
    [[ -f $built_setup ]] || { fail "no $built_setup: run scripts/build-windows first"; return; }
    local -x WINEPREFIX=$program_prefix
    new_prefix
    install_bridge
    install_tahoma
    company
    "$wine" "$built_setup" /S '/SONDEL=C:\Sondel' || fail "the silent installation exited with $?"
    install_log
    [[ -f $(program_dir)/tornavel.exe ]] || { fail "tornavel.exe was not installed"; return; }
    "$wine" "$(program_dir)/tornavel.exe" --version | tr -d '\r' | grep -qx "tornavel $version" ||
        fail "tornavel.exe --version"
}

# cli: the command line's table of cases (the Linux suite's cli_tests)
# through the tornavel.exe installed in program_prefix
# (tests/windows/wine-tornavel). Left out: what only a POSIX system has (a
# terminal without echo, its signals, file modes and owners, FIFOs, the C
# locale).
stage_cli() {
    local -x WINEPREFIX=$program_prefix
    [[ -f $(program_dir)/tornavel.exe ]] || { fail "the program stage did not install tornavel.exe"; return; }
    cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=Debug -DTORNAVEL_BUILD_TESTS=ON >/dev/null
    nice cmake --build "$native" -j"$jobs" --target cli_tests
    # One wineserver for the whole table: each run then starts in a second.
    # The install's own must be gone first, or this one cannot start.
    "$wineserver" -w
    "$wineserver" -p
    TORNAVEL_WINE="$wine" TORNAVEL_WINE_PREFIX="$WINEPREFIX" TORNAVEL_WINE_PROGRAM="$(program_dir)/tornavel.exe" \
        TORNAVEL_PROGRAM_UNDER_TEST="$root/tests/windows/wine-tornavel" \
        "$native/tests/cli/cli_tests" \
        --gtest_filter='-*PasswordSources*:*Terminal*:*Signals*:*Locale*' || fail "the command-line table"
    "$wineserver" -k 2>/dev/null || true
    "$wineserver" -w
}

# screenshot: the window after "Conectar", on Windows (Wine, the program
# installed in program_prefix) and on Linux, side by side in
# build/windows/screenshots: both in one virtual screen with the same window
# manager, each photographed once its lists are in and it has stopped
# changing.
stage_screenshot() {
    local -x WINEPREFIX=$program_prefix
    [[ -f $(program_dir)/tornavel.exe ]] || { fail "the program stage did not install tornavel.exe"; return; }
    local shots=$root/build/windows/screenshots linux=$work/linux sondel display desktop
    scripts/deps screenshot
    sondel=$(c_drive)/Sondel
    mkdir -p "$shots"
    # The command-line table leaves its last test's catalogue in the prefix.
    company
    start_desktop || return
    # Windows: from the shortcut's folder, as the Start menu starts it.
    (cd "$sondel" && DISPLAY=$display exec "$wine" "$(program_dir)/tornavel.exe") >/dev/null 2>&1 &
    own_pids+=("$!")
    connected_photo "$shots/windows.png" || fail "no Windows window to photograph"
    DISPLAY=$display "$wineserver" -k 2>/dev/null || true
    stop_own "${own_pids[-1]}"

    # Linux, the same company, through a stand-in prefix with the same catalogue.
    nice cmake --build "$native" -j"$jobs" --target tornavel
    # The lists the next photograph waits for must be the Linux program's.
    wait_for 30 company_unattached || fail "the Windows program's connection stayed"
    sondel_catalogue "$linux/prefix" DEMO "$TORNAVEL_FB_DATADIR" "$TORNAVEL_FB_HOST"
    (cd "$sondel" && DISPLAY=$display WINEPREFIX=$linux/prefix exec "$native/src/tornavel/tornavel") \
        >/dev/null 2>&1 &
    own_pids+=("$!")
    connected_photo "$shots/linux.png" || fail "no Linux window to photograph"
    stop_own "${own_pids[-1]}" "${desktop[@]}"
    echo "screenshots: $shots/windows.png $shots/linux.png"
}

# connected_photo OUT: "Conectar" pressed in the window on `display`; once
# the program has both lists, its window photographed.
connected_photo() {
    local win
    win=$(conectar "$TORNAVEL_FB_PASSWORD") || { snapshot "${1##*/}"; return 1; }
    wait_for 60 company_loaded || { fail "the lists were not loaded"; snapshot "${1##*/}"; return 1; }
    photograph "$win" "$1"
}

# twin: tornavel.com (build/windows/stage) run by cmd from a batch file beside
# it, found through PATHEXT: its lines come before the next command's,
# %ERRORLEVEL% is its status and its journal holds its one line; then the
# password typed at its console prompt.
stage_twin() {
    local out want journal
    [[ -f $built_stage/tornavel.com ]] || { fail "no $built_stage/tornavel.com: run scripts/build-windows tornavel installer first"; return; }
    local -x WINEPREFIX=$work/prefix-twin
    new_prefix
    install_bridge
    company
    cp -r "$built_stage" "$(c_drive)/Tornavel"
    # The demo company's documents are dated in the year it was made.
    printf '%s\r\n' '@echo off' 'cd /d %~dp0' 'tornavel --version' 'echo estado %ERRORLEVEL%' \
        'tornavel enviar --simular --carpeta C:\Sondel --desde 2000-01-01 --hasta 2099-12-31' 'echo estado %ERRORLEVEL%' \
        'tornavel pendientes --carpeta C:\no-existe' 'echo estado %ERRORLEVEL%' \
        'tornavel enviar --desde 2026-13-01' 'echo estado %ERRORLEVEL%' \
        'tornavel pendientes --registro C:\Tornavel\registro.txt --carpeta C:\no-existe' 'echo estado %ERRORLEVEL%' \
        'mkdir sub' 'tornavel almacenes --carpeta C:\Sondel --registro sub\listas.txt >almacenes.txt' \
        'echo estado %ERRORLEVEL%' 'tornavel conceptos --carpeta C:\Sondel >conceptos.txt' 'echo estado %ERRORLEVEL%' \
        'tornavel enviar --simular --detalle --solo-nuevos --carpeta C:\Sondel --desde 2000-01-01 --hasta 2099-12-31 >detalle.txt' \
        'echo estado %ERRORLEVEL%' \
        >"$(c_drive)/Tornavel/prueba.bat"
    # cmd ends with the batch's last status, 2 here: the lines tell.
    # The system's words for a missing folder are the system's: left out.
    out=$(ISC_PASSWORD=$TORNAVEL_FB_PASSWORD "$program_wine" cmd /c 'C:\Tornavel\prueba.bat' 2>&1 |
        tr -d '\r' | sed -e 's/\(no-existe: \).*/\1.../' -e 's/^Se enviarían [0-9]* documentos$/Se enviarían N documentos/') || true
    want="tornavel $version
estado 0
Se enviarían N documentos
estado 0
tornavel: no se puede trabajar en la carpeta C:\\no-existe: ...
estado 3
tornavel: fecha no válida en --desde: \"2026-13-01\" (se espera AAAA-MM-DD)
Pruebe «tornavel --help» para más información.
estado 2
tornavel: no se puede trabajar en la carpeta C:\\no-existe: ...
estado 3
estado 0
estado 0
estado 0"
    [[ $out == "$want" ]] || fail "the twin under cmd printed:
$out"
    # The journal's one line, written through the Windows API.
    journal=$(tr -d '\r' <"$(c_drive)/Tornavel/registro.txt" 2>/dev/null | cut -f 4,7) || true
    [[ $journal == $'orden=pendientes --carpeta C:\\no-existe\testado=3' ]] ||
        fail "the journal's line holds: $journal"
    twin_lists || return
    echo "tornavel.com under cmd: lines in order, statuses 0, 0, 3, 2, 3, 0, 0, 0; one line in its journal"
    twin_prompt
}

# What the batch's list orders and --detalle wrote: the lists with the
# default warehouse marked, a journal made in the folder cmd was in, and one
# line a document before a count that says as many.
twin_lists() {
    local dir lines count
    dir=$(c_drive)/Tornavel
    tr -d '\r' <"$dir/almacenes.txt" | grep -q $'^[0-9]*\t.*\tpredeterminado$' ||
        { fail "almacenes marked no default: $(cat "$dir/almacenes.txt")"; return 1; }
    tr -d '\r' <"$dir/conceptos.txt" | grep -q $'^[0-9]*\t\\(Entrada\\|Salida \\) - ' ||
        { fail "conceptos listed: $(cat "$dir/conceptos.txt")"; return 1; }
    grep -q 'resultado=listado' "$dir/sub/listas.txt" || { fail "no journal line in C:\\Tornavel\\sub"; return 1; }
    lines=$(tr -d '\r' <"$dir/detalle.txt")
    count=$(sed -n 's/^Se enviarían \([0-9]*\) documentos; se dejarían [0-9]* que ya estaban en la cola$/\1/p' <<<"$lines")
    [[ -n $count && $(grep -c $'^[0-9]*\t[0-9-]*\t[0-9]*\t[0-9]*$' <<<"$lines") == "$count" ]] ||
        { fail "--detalle printed: $(head -3 <<<"$lines") ... $(tail -1 <<<"$lines")"; return 1; }
}

# The password typed at the twin's prompt once the prompt shows, in a
# console: Wine gives a program one on a terminal, and script(1) is one. The
# terminal's input stays open until the run has said how it ended.
twin_prompt() {
    local keys=$work/twin-keys screen=$work/twin-screen to pid text
    rm -f "$keys" "$screen"
    mkfifo "$keys"
    script -qec "$program_wine 'C:\\Tornavel\\tornavel.com' pendientes --carpeta 'C:\\Sondel'; echo estado=\$?" \
        /dev/null <"$keys" >"$screen" 2>&1 &
    pid=$!
    own_pids+=("$pid")
    exec {to}>"$keys"
    if wait_for 60 has_text "$screen" "Contraseña de SYSDBA (DEMO):"; then
        printf '%s\r' "$TORNAVEL_FB_PASSWORD" >&"$to"
        wait_for 60 has_text "$screen" "estado=" || true
    fi
    exec {to}>&-
    stop_own "$pid"
    text=$(tr -d '\r' <"$screen")
    [[ $text == *"Contraseña de SYSDBA (DEMO):"* ]] || fail "the twin asked for no password: $text"
    [[ $text == *"Documentos de inventario en la cola: "*"estado=0"* ]] || fail "the typed password did not log in: $text"
    [[ $text != *"$TORNAVEL_FB_PASSWORD"* ]] || fail "the typed password was echoed"
    echo "tornavel.com: the password typed at its console prompt, not echoed"
}

# session: the window as built (build/windows/stage) when the Windows session
# ends (wineboot --end-session), connected and idle, and with the count box
# up after "Enviar": Wine sends it WM_QUERYENDSESSION and WM_ENDSESSION and
# ends the process as soon as the second returns, as Windows does. Before
# that it must have rolled back what was open and detached, as the bridge's
# journal of calls shows (the server rolls back a vanished client all the
# same), and nothing is queued. Runs for either architecture.
stage_session() {
    local program=$built_stage/tornavel.exe display desktop
    [[ -f $program ]] || { fail "no $program: run scripts/build-windows tornavel installer first"; return; }
    scripts/deps screenshot
    local -x WINEPREFIX=$work/prefix-session
    new_prefix
    install_bridge
    install_tahoma
    company
    start_desktop || return
    session_case idle $'attach ok\nstart ok\ncommit ok\ndetach ok'
    session_case count $'attach ok\nstart ok\ncommit ok\nstart ok\nrollback ok\ndetach ok'
    "$wineserver" -k 2>/dev/null || true
    stop_own "${desktop[@]}"
}

# session_case idle|count EXPECTED_CALLS
session_case() {
    local case=$1 expected=$2 journal=$work/session-$1.journal pid win before
    before=$(queue_rows)
    (cd "$(c_drive)/Sondel" &&
        DISPLAY=$display TORNAVEL_BRIDGE_JOURNAL=$(winpath "$work")\\session-$case.journal exec "$program_wine" "$program") \
        >"$work/session-$case.out" 2>&1 &
    pid=$!
    own_pids+=("$pid")
    win=$(conectar "$TORNAVEL_FB_PASSWORD") ||
        { fail "session ($case): no window"; snapshot "session-$case"; stop_own "$pid"; return; }
    # The loading's commit: connected, the lists in, nothing open.
    wait_for 60 has_text "$journal" "commit ok" ||
        { fail "session ($case): the loading did not end"; snapshot "session-$case"; }
    if [[ $case == count ]]; then
        # "Conectar", now off, handed the focus on to the first date; four
        # stops later is "Enviar". Its count box stays up.
        DISPLAY=$display xdotool key Tab Tab Tab Tab space
        DISPLAY=$display timeout 30 xdotool search --sync --onlyvisible --name '^Aviso$' >/dev/null ||
            { fail "session ($case): no count box after Enviar"; snapshot "session-$case-aviso"; }
    fi
    # Wine ends the process once WM_ENDSESSION has returned (the shell
    # reports it as killed), as Windows does.
    DISPLAY=$display "$wine64" wineboot --end-session >/dev/null 2>&1 || fail "session ($case): wineboot --end-session"
    wait_for 30 gone "$pid" || fail "session ($case): the program still runs 30 s after the session ended"
    stop_own "$pid"
    [[ $(tr -d '\r' <"$journal" 2>/dev/null) == "$expected" ]] ||
        fail "session ($case): the calls were $(tr '\n' ',' <"$journal" 2>/dev/null), not $(tr '\n' ',' <<<"$expected")"
    [[ $(queue_rows) == "$before" ]] || fail "session ($case): the queue changed"
    echo "session ($case): $(tr '\n' ' ' <<<"$expected")"
}

# What these stages share: the demo company on the private server, a desktop
# and the keyboard that works the window, and pictures of it.

# isql-fb on a database of the private server, as SYSDBA.
server_isql() {
    local database=$1
    shift
    isql-fb -q -u SYSDBA -p "$TORNAVEL_FB_PASSWORD" "$TORNAVEL_FB_HOST:$TORNAVEL_FB_DATADIR/$database" "$@"
}

# DEMO, the demo company of scripts/demo, made on the private server once,
# and the Sondel folder (C:\Sondel) and catalogue in WINEPREFIX that name it.
company() {
    local sql=$work/company.sql
    if [[ ! -f $TORNAVEL_FB_DATADIR/DEMO.fdb ]]; then
        sed -e "s|@DATABASE@|$TORNAVEL_FB_HOST:$TORNAVEL_FB_DATADIR/DEMO.fdb|" \
            -e "s|USER 'SYSDBA'|USER 'SYSDBA' PASSWORD '$TORNAVEL_FB_PASSWORD'|" \
            "$root/scripts/demo-company.sql" >"$sql"
        isql-fb -q -b -i "$sql" >"$work/company.log" 2>&1 || { cat "$work/company.log" >&2; exit 1; }
    fi
    sondel_folder "$(c_drive)/Sondel" "$WINEPREFIX" DEMO DEMO "$TORNAVEL_FB_DATADIR" "$TORNAVEL_FB_HOST"
}

# The rows standing in the demo company's queue.
queue_rows() {
    server_isql DEMO.fdb <<<'select count(*) from exp_sync_id;' | tr -dc '0-9'
}

# True once a program other than isql is connected to the demo company with
# both lists read and the loading's transaction ended: its statement last
# read a list, and it has no transaction open.
company_loaded() {
    local n
    n=$(server_isql DEMO.fdb <<'SQL' | tr -dc '0-9'
select count(*) from mon$attachments a
 where a.mon$attachment_id <> current_connection
   and exists (select 1 from mon$statements s where s.mon$attachment_id = a.mon$attachment_id
                and (s.mon$sql_text containing 'conceptos_in' or s.mon$sql_text containing 'almacenes'))
   and not exists (select 1 from mon$transactions t where t.mon$attachment_id = a.mon$attachment_id);
SQL
    )
    [[ $n =~ ^[1-9] ]]
}

# True when nothing but isql (and the server's own) is attached to the demo company.
company_unattached() {
    local n
    # shellcheck disable=SC2016 # SQL, not the shell's
    n=$(server_isql DEMO.fdb <<<'select count(*) from mon$attachments where mon$attachment_id <> current_connection
 and mon$system_flag = 0;' | tr -dc '0-9')
    [[ $n == 0 ]]
}

# start_desktop: start_x's X server with a window manager, once the manager
# has started.
start_desktop() {
    local ready=$work/wm-ready.$BASHPID
    start_x || return 1
    rm -f "$ready"
    DISPLAY=$display start_own openbox --startup "touch $ready" >/dev/null 2>&1
    desktop+=("$last_pid")
    wait_for 30 test -e "$ready" || { fail "openbox did not start"; return 1; }
}

# conectar PASSWORD: types the password into the window named `title` on
# `display` and presses "Conectar" from the keyboard (Tab, then space), once
# the window is mapped and has the keyboard; prints the window's id. Fails
# when no window showed. What the press did is for the caller to wait for.
conectar() {
    local password=$1 win
    # The mapped window: a toolkit may hold other, hidden ones of that name.
    win=$(DISPLAY=$display timeout 60 xdotool search --sync --onlyvisible --name "^${title//./\\.}\$" | head -1) ||
        return 1
    DISPLAY=$display xdotool windowactivate "$win" 2>/dev/null || true
    wait_for 30 has_keyboard "$win" || return 1
    DISPLAY=$display xdotool type --delay 50 "$password"
    DISPLAY=$display xdotool key Tab space
    echo "$win"
}
# Active, and with the keyboard's focus: the window manager names a window
# active as it offers it the focus, and Wine and Qt take the focus themselves
# after that; keys typed in between go nowhere.
has_keyboard() {
    [[ $(DISPLAY=$display xdotool getactivewindow 2>/dev/null) == "$1" &&
        $(DISPLAY=$display xdotool getwindowfocus 2>/dev/null) == "$1" ]]
}

# snapshot NAME: the whole screen of `display`, for a stage that failed, in
# build/windows/failures/NAME.png.
snapshot() {
    local out=$root/build/windows/failures/$1.png
    mkdir -p "${out%/*}"
    DISPLAY=$display timeout 30 import -window root "$out" 2>/dev/null && echo "the screen then: $out" >&2
}

# photograph WIN OUT: the window as it stands once it has stopped changing,
# with the frame the window manager gives it (without, should the frame not
# be found).
photograph() {
    local win=$1 out=$2 last=$work/shot-last.png now=$work/shot-now.png i
    rm -f "$last"
    for ((i = 0; i < 50; i++)); do
        DISPLAY=$display timeout 30 import -frame -window "$win" "$now" 2>/dev/null ||
            DISPLAY=$display timeout 30 import -window "$win" "$now" || return 1
        if [[ -f $last ]] && cmp -s "$last" "$now"; then
            mv "$now" "$out"
            return 0
        fi
        mv "$now" "$last"
        sleep 0.2
    done
    mv "$last" "$out"
}
