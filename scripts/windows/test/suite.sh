# shellcheck shell=bash
# The suite as Windows programs; sourced by scripts/test-windows.

# suite: the suite's tests that need no Linux of their own (settings and the
# INI reader, window and boxes, lists, queue operations, database layer),
# cross-built with the program's own CMake and run by ctest under Wine
# against the private server, through the bridge. ctest runs each through
# scripts/windows/wine-run; CMake's own GoogleTest module lists and runs them.
stage_suite() {
    local build=$root/build/windows-tests status=0 d
    local qt=$cache/qt-$arch xml=$cache/libxml2-$arch
    for d in "$qt" "$xml"; do
        [[ -f $d/.tornavel-stamp ]] || { fail "$d is not built: run scripts/build-windows first"; return; }
    done
    scripts/deps display

    # GoogleTest for MinGW, installed where find_package looks.
    if [[ ! -f $build/gtest/lib/cmake/GTest/GTestConfig.cmake ]]; then
        echo "cross-building GoogleTest"
        cmake -G Ninja -S /usr/src/googletest -B "$build/gtest-build" -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_TOOLCHAIN_FILE="$root/scripts/windows/mingw.cmake" -DBUILD_GMOCK=OFF \
            -Dgtest_disable_pthreads=ON -DCMAKE_INSTALL_PREFIX="$build/gtest" >/dev/null
        nice cmake --build "$build/gtest-build" -j"$jobs" >/dev/null
        cmake --install "$build/gtest-build" >/dev/null
    fi
    echo "cross-building the suite"
    cmake -G Ninja -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/scripts/windows/mingw.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DTORNAVEL_BUILD_TESTS=ON \
        -DCMAKE_PREFIX_PATH="$qt;$xml;$build/gtest" -DTORNAVEL_FIND_ROOTS="$qt;$xml;$build/gtest" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DCMAKE_CROSSCOMPILING_EMULATOR="$root/scripts/windows/wine-run" >/dev/null
    nice cmake --build "$build" -j"$jobs"

    # Windows activates a new window and gives it the keyboard; Wine does so
    # only on a display, so the window tests get one of their own.
    local display desktop
    start_x || return
    local -x DISPLAY=$display
    local -x WINEPREFIX=$work/prefix-suite
    new_prefix
    install_bridge
    install_tahoma
    # Qt, libxml2 and MinGW's runtime, from where they were built.
    local -x WINEPATH
    WINEPATH="$(winpath "$qt/bin");$(winpath "$xml/bin")"
    WINEPATH+=";$(winpath "/usr/lib/gcc/$triple/12-posix");$(winpath "/usr/$triple/lib")"
    # One wineserver for all the tests spares each its start-up; the one
    # that made the prefix ends first.
    "$wineserver" -w
    "$wineserver" -p </dev/null >/dev/null 2>&1
    # Its helpers (services, the desktop) start with the first program and
    # would hold that program's output open: started here, they hold nothing.
    "$wine" cmd /c exit </dev/null >/dev/null 2>&1
    ctest --test-dir "$build" -j"$jobs" --output-on-failure --timeout 300 || status=$?
    "$wineserver" -k 2>/dev/null || true
    stop_own "${desktop[@]}"
    ((status == 0)) || fail "the suite under Wine"
}
