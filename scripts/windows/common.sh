# shellcheck shell=bash
# Shared by scripts/build-windows and scripts/test-windows; sourced, not run.

# apt-get source needs deb-src entries, which a fresh Debian does not have:
# the machine's own binary sources, copied for source packages, so that the
# source comes from wherever this machine gets its packages.
windows_enable_sources() {
    local list=/etc/apt/sources.list.d/tornavel-src.sources deb822=/etc/apt/sources.list.d/debian.sources
    [[ -f $list ]] && return 0
    if ((EUID != 0)); then
        echo "${0##*/}: $list is missing; as root, add deb-src entries for the archive" >&2
        exit 1
    fi
    if [[ -f $deb822 ]]; then
        sed 's/^Types:.*/Types: deb-src/' "$deb822" >"$list"
    elif [[ -f /etc/apt/sources.list ]]; then
        list=/etc/apt/sources.list.d/tornavel-src.list
        [[ -f $list ]] && return 0
        sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list >"$list"
    else
        echo "${0##*/}: no apt sources to copy into $list" >&2
        exit 1
    fi
    apt-get -o DPkg::Lock::Timeout=900 update -qq
}

# Runs a stage and says how long it took.
windows_stage() {
    local name=$1 start=$SECONDS
    shift
    echo "== $name"
    "$@"
    echo "== $name: $((SECONDS - start)) s"
}
