# shellcheck shell=bash
# The installer and what Windows reads of the programs it installs: files,
# shortcuts, entries, upgrade, removal, manifests and signatures; sourced by
# scripts/test-windows.

# installer: an installer made from a stand-in program (tests/windows/
# cwdprobe.c, with the DLLs and a plugin folder laid out as the real
# program's), installed silently into a fresh prefix: files, shortcuts that
# start it in Sondel's folder, its entry in "Aplicaciones", the warning when
# no fbclient.dll is there; then uninstalled silently: all gone. Then
# installed over an earlier version of itself (1.0.0.0, with a file this one
# lacks) without naming Sondel's folder again: one uninstall entry with this
# version, the folder remembered, the shortcuts starting there, the earlier
# file gone; then uninstalled: only what is not Tornavel's stays.
stage_installer() {
    local standin=$work/standin setup=$work/tornavel-$version-setup.exe earlier=$work/tornavel-1.0.0.0-setup.exe
    windows_stage "installer build" standin_installers "$standin" "$setup" "$earlier"
    windows_stage "installer, fresh" fresh_install "$setup"
    windows_stage "installer, upgrade" upgrade_install "$setup" "$earlier"
}

# standin_installers STAGE_DIR SETUP EARLIER_SETUP
standin_installers() {
    local stage=$1 setup=$2 earlier=$3
    mkdir -p "$stage/platforms"
    "$triple-gcc-posix" -O2 -Wall -Wextra -Werror -o "$stage/tornavel.exe" tests/windows/cwdprobe.c
    cp "/usr/lib/gcc/$triple/12-posix/libstdc++-6.dll" "/usr/lib/gcc/$triple/12-posix/libgcc_s_dw2-1.dll" \
        "/usr/$triple/lib/libwinpthread-1.dll" "$stage/"
    cp "$stage/libwinpthread-1.dll" "$stage/platforms/qwindows.dll"
    find "$stage" -name '*.dll' -exec "$triple-strip" --strip-unneeded {} +
    convert data/tornavel.png -define icon:auto-resize=256,48,32,16 "$work/tornavel.ico"
    scripts/windows/make-installer "$stage" "$work/tornavel.ico" "$version" x86 "$setup"
    # An earlier version, with a file this one no longer has.
    rm -rf "$stage-earlier"
    cp -r "$stage" "$stage-earlier"
    cp "$stage/libwinpthread-1.dll" "$stage-earlier/antiguo.dll"
    scripts/windows/make-installer "$stage-earlier" "$work/tornavel.ico" 1.0.0.0 x86 "$earlier"
}

# check_shortcuts FOLDER: each shortcut starts the installed program (the
# stand-in, which writes where it was started) in FOLDER.
check_shortcuts() {
    local sondel=$1 lnk out
    for lnk in "${shortcuts[@]}"; do
        rm -f "$work/probe.txt"
        TORNAVEL_PROBE_OUT=$(winpath "$work")\\probe.txt "$wine" start "$lnk" ||
            fail "could not start $lnk"
        # start returns before the program the shortcut names has run.
        wait_for 10 test -s "$work/probe.txt" || true
        out=$(tr -d '\r' <"$work/probe.txt" 2>/dev/null || true)
        echo "$lnk starts the program in: $out"
        [[ $out == "$sondel" ]] || fail "$lnk starts it in '$out', not in '$sondel'"
    done
}

# fresh_install SETUP
fresh_install() {
    local setup=$1 sondel='C:\Mi Sondel' status f e dir
    local -x WINEPREFIX=$work/prefix-install
    new_prefix
    dir=$(program_dir)
    sondel_ini "$(c_drive)/Mi Sondel" DEMO DEMO

    echo "without a Firebird client: installs, and says so"
    "$wine" "$setup" /S "/SONDEL=$sondel" || fail "the silent installation exited with $?"
    install_log | grep -qx "Aviso: no se encontró fbclient.dll, el cliente de Firebird." ||
        fail "no warning about the missing fbclient.dll"
    uninstall

    echo "with the bridge in the 32-bit system folder"
    install_bridge
    status=0
    "$wine" "$setup" /S "/SONDEL=$sondel" || status=$?
    ((status == 0)) || fail "the silent installation exited with $status"
    install_log
    install_log | grep -qx 'Cliente de Firebird: C:\\windows\\system32\\fbclient.dll' ||
        fail "the installer did not find fbclient.dll in the system folder"
    for f in tornavel.exe tornavel.ico uninstall.exe libstdc++-6.dll libgcc_s_dw2-1.dll \
        libwinpthread-1.dll platforms/qwindows.dll; do
        [[ -f $dir/$f ]] || fail "not installed: $f"
    done
    [[ ! -e $dir/fbclient.dll ]] || fail "the installer shipped fbclient.dll"

    check_shortcuts "$sondel"

    "$wine64" reg query "$uninstall_key" /reg:32 | tr -d '\r' >"$work/uninstall-key.txt"
    cat "$work/uninstall-key.txt"
    local expect=(
        'DisplayName    REG_SZ    Tornavel'
        "DisplayVersion    REG_SZ    $version"
        'UninstallString    REG_SZ    "C:\Program Files (x86)\Tornavel\uninstall.exe"'
        'QuietUninstallString    REG_SZ    "C:\Program Files (x86)\Tornavel\uninstall.exe" /S'
        'DisplayIcon    REG_SZ    C:\Program Files (x86)\Tornavel\tornavel.ico'
        'Publisher    REG_SZ    '
        'EstimatedSize    REG_DWORD    0x'
    )
    for e in "${expect[@]}"; do
        grep -qF "    $e" "$work/uninstall-key.txt" || fail "the uninstall entry lacks: $e"
    done

    echo "uninstalling silently"
    uninstall
    check_uninstalled "Mi Sondel/SondelCliente.ini"
    echo "all gone"
}

# upgrade_install SETUP EARLIER_SETUP: this version installed silently over
# an earlier one, without naming Sondel's folder again, then uninstalled.
upgrade_install() {
    local setup=$1 earlier=$2 sondel='C:\Mi Sondel' dir entries
    local -x WINEPREFIX=$work/prefix-upgrade
    new_prefix
    dir=$(program_dir)
    sondel_ini "$(c_drive)/Mi Sondel" DEMO DEMO
    # Not Tornavel's: a client library in Sondel's folder, a journal elsewhere.
    echo cliente >"$(c_drive)/Mi Sondel/fbclient.dll"
    mkdir -p "$(c_drive)/Registros"
    echo registro >"$(c_drive)/Registros/tornavel.log"

    "$wine" "$earlier" /S "/SONDEL=$sondel" || fail "the earlier version's installation exited with $?"
    [[ -f $dir/antiguo.dll ]] || fail "the earlier version was not installed"
    "$wine" "$setup" /S || fail "the installation over the earlier version exited with $?"
    "$wineserver" -w
    [[ ! -e $dir/antiguo.dll ]] || fail "the earlier version's own file was left behind"
    [[ -f $dir/tornavel.exe && -f $dir/uninstall.exe ]] || fail "this version is not installed"
    entries=$("$wine64" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s /reg:32 | tr -d '\r' |
        grep -c 'DisplayName    REG_SZ    Tornavel$' || true)
    ((entries == 1)) || fail "$entries uninstall entries named Tornavel, not one"
    "$wine64" reg query "$uninstall_key" /v DisplayVersion /reg:32 | tr -d '\r' |
        grep -qF "DisplayVersion    REG_SZ    $version" || fail "the uninstall entry does not carry $version"
    "$wine64" reg query 'HKLM\Software\Tornavel' /v CarpetaSondel /reg:32 | tr -d '\r' |
        grep -qF "CarpetaSondel    REG_SZ    $sondel" || fail "Sondel's folder was not remembered"
    check_shortcuts "$sondel"
    echo "installed over 1.0.0.0: one entry, $version, shortcuts in $sondel"

    uninstall
    check_uninstalled "Mi Sondel/SondelCliente.ini" "Mi Sondel/fbclient.dll" "Registros/tornavel.log"
    echo "uninstalled: Tornavel's files and entries gone, Sondel's and the journal kept"
}

# resources: what Windows reads of the two programs scripts/build-windows
# made (build/windows/stage) before running them: the manifest (no
# elevation, common controls 6, Windows 8 to 11, per-monitor DPI awareness,
# no UTF-8 code page) and their subsystems (window, console).
stage_resources() {
    local file manifest want
    scripts/deps windows-resources
    for file in tornavel.exe tornavel.com; do
        [[ -f $built_stage/$file ]] || { fail "no $built_stage/$file: run scripts/build-windows tornavel installer first"; continue; }
        manifest=$(wrestool -x --raw --type=24 --name=1 "$built_stage/$file" 2>/dev/null) ||
            { fail "$file has no manifest"; continue; }
        for want in 'requestedExecutionLevel level="asInvoker" uiAccess="false"' \
            'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' \
            'supportedOS Id="{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}"' \
            'supportedOS Id="{1f676c76-80e1-4239-95bb-83d0f6d0da78}"' \
            'supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"' \
            '>true/pm</dpiAware>' '>PerMonitorV2, PerMonitor</dpiAwareness>'; do
            [[ $manifest == *"$want"* ]] || fail "$file: the manifest lacks $want"
        done
        # The client library is spoken to in the workstation's ANSI code page.
        [[ $manifest != *activeCodePage* ]] || fail "$file: the manifest sets a code page"
        echo "$file: manifest as Windows expects it"
    done
    "$triple-objdump" -p "$built_stage/tornavel.exe" | grep 'Subsystem.*(Windows GUI)' >/dev/null ||
        fail "tornavel.exe is not a window program"
    "$triple-objdump" -p "$built_stage/tornavel.com" | grep 'Subsystem.*(Windows CUI)' >/dev/null ||
        fail "tornavel.com is not a console program"
}

# signing: a throwaway self-signed certificate; scripts/build-windows
# installer signs with it, and every signature is checked with osslsigncode
# verify: tornavel.exe, tornavel.com, the installer, and the uninstaller it
# installs; then the unsigned build is made again, and says so.
stage_signing() {
    local keys=$work/signing f
    [[ -f $built_stage/tornavel.com ]] || { fail "no $built_stage: run scripts/build-windows tornavel installer first"; return; }
    scripts/deps signing
    mkdir -p "$keys"
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Tornavel prueba" \
        -keyout "$keys/key.pem" -out "$keys/cert.pem" 2>/dev/null
    head -c 24 /dev/urandom | base64 >"$keys/password"
    openssl pkcs12 -export -inkey "$keys/key.pem" -in "$keys/cert.pem" -out "$keys/cert.pfx" \
        -passout "file:$keys/password"
    TORNAVEL_SIGN_PFX=$keys/cert.pfx TORNAVEL_SIGN_PASSWORD_FILE=$keys/password scripts/build-windows installer |
        grep '^signed with' >/dev/null || fail "build-windows did not say it signed"
    local -x WINEPREFIX=$work/prefix-signing
    new_prefix
    sondel_ini "$(c_drive)/Sondel" DEMO DEMO
    "$program_wine" "$built_setup" /S '/SONDEL=C:\Sondel' || fail "the signed installer exited with $?"
    for f in "$built_stage/tornavel.exe" "$built_stage/tornavel.com" "$built_setup" "$(program_dir)/uninstall.exe"; do
        if osslsigncode verify -CAfile "$keys/cert.pem" -in "$f" >"$keys/verify.log" 2>&1; then
            echo "signed and verified: ${f##*/}"
        else
            fail "the signature of $f: $(tail -3 "$keys/verify.log")"
        fi
    done
    # The build is left as an unsigned build says it is.
    scripts/build-windows installer | grep 'NOT signed' >/dev/null || fail "the unsigned build did not say so"
    osslsigncode verify -in "$built_setup" >/dev/null 2>&1 && fail "the unsigned installer carries a signature"
    return 0
}

# What these stages share: where Windows keeps Tornavel's uninstall entry and
# shortcuts, and the removal.
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tornavel'
shortcuts=('C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Tornavel.lnk'
    'C:\users\Public\Desktop\Tornavel.lnk')

# The uninstaller copies itself away and returns at once; the wineserver
# stays until its last process has ended.
uninstall() {
    "$wine" "$(program_dir_windows)\\uninstall.exe" /S
    "$wineserver" -w
}

# check_uninstalled FILE...: nothing of Tornavel's is left in WINEPREFIX (its
# folder, shortcuts and registry keys), and each FILE (below C:), which is not
# Tornavel's, is still there.
check_uninstalled() {
    local lnk f dir
    dir=$(program_dir)
    [[ ! -e $dir ]] || fail "left behind: $(find "$dir" | sed 1d | tr '\n' ' ')"
    for lnk in "${shortcuts[@]}"; do
        lnk=${lnk//\\//}
        [[ ! -e $(c_drive)/${lnk#C:/} ]] || fail "left behind: $lnk"
    done
    if "$wine64" reg query "$uninstall_key" /reg:32 >/dev/null 2>&1; then fail "the uninstall entry is still there"; fi
    if "$wine64" reg query 'HKLM\Software\Tornavel' /reg:32 >/dev/null 2>&1; then
        fail "Tornavel's settings key is still there"
    fi
    for f in "$@"; do
        [[ -f $(c_drive)/$f ]] || fail "the uninstaller removed C:/$f, which is not Tornavel's"
    done
}
