# Shared by scripts/build-windows and scripts/test-windows; sourced, not run.

# Installs the Debian packages named (pkg or pkg:arch), quietly when they are
# all there. An :i386 package first needs the i386 architecture in dpkg.
windows_packages() {
    local p arch missing=() need_i386=0
    for p in "$@"; do
        # A name without :arch is the package of this machine's architecture
        # (or of none), even when the other architecture's is installed too.
        arch=${p#*:}
        [[ $p == *:* ]] || arch=$(dpkg --print-architecture)
        dpkg-query -W -f='${Status} ${Architecture}\n' "$p" 2>/dev/null |
            grep -qE "^install ok installed ($arch|all)\$" && continue
        missing+=("$p")
        [[ $p == *:i386 ]] && need_i386=1
    done
    ((${#missing[@]})) || return 0
    if ((EUID != 0)); then
        echo "${0##*/}: these packages are missing; install them as root: ${missing[*]}" >&2
        exit 1
    fi
    echo "${0##*/}: installing ${missing[*]}"
    if ((need_i386)) && ! dpkg --print-foreign-architectures | grep -qx i386; then
        dpkg --add-architecture i386
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get -o DPkg::Lock::Timeout=900 update -qq
    apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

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
