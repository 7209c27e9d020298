# shellcheck shell=bash
# The connection settings' Windows half; sourced by scripts/test-windows.

# settings: the platform layer (special folder, registry) with its tests,
# cross-built and run in a fresh prefix whose registry is first filled with
# Wine's own reg.exe (tests/settings/windows/registry.txt); the same prefix is
# then read by the Linux reader of system.reg, and both must agree.
stage_settings() {
    local entries=$root/tests/settings/windows/registry.txt cross=$root/build/windows-settings
    local status=0 kind view subkey value type data args
    echo "cross-building the Windows platform layer and its tests"
    cmake -G Ninja -S tests/settings/windows -B "$cross" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$root/scripts/windows/mingw.cmake" \
        -DGTEST_SOURCE_DIR=/usr/src/googletest >/dev/null
    nice cmake --build "$cross" -j"$jobs"

    echo "building the Linux reader's side"
    cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=Debug >/dev/null
    nice cmake --build "$native" -j"$jobs" --target winecompare

    local -x WINEPREFIX=$work/prefix-settings
    new_prefix
    echo "writing the connections with reg.exe"
    while IFS='|' read -r kind view subkey value type data _; do
        [[ $kind == reg ]] || continue
        args=("HKLM\\SOFTWARE\\Microsip\\Conexiones\\$subkey" /v "$value" /t "$type")
        [[ $data == - ]] || args+=(/d "$data")
        "$wine64" reg add "${args[@]}" "/reg:$view" /f >/dev/null
    done <"$entries"

    echo "running the Windows layer's tests under wine"
    # Its answers are written even when a test fails, so the comparison still runs.
    "$wine" "$cross/platform_win_tests.exe" --entries "$(winpath "$entries")" \
        --answers "$(winpath "$work")\\answers.txt" || status=$?
    # The wineserver writes system.reg when it exits; wait for that.
    "$wineserver" -w

    echo "comparing with the Linux reader of $WINEPREFIX/system.reg"
    "$native/tests/settings/winecompare" "$entries" "$WINEPREFIX" "$work/answers.txt" || status=$?
    ((status == 0)) || fail "the settings layer under Wine"
}
