# shellcheck shell=bash
# Where this machine's Firebird lives, for the scripts that start a server or
# an embedded engine of their own; sourced, not run.
#
#   fb_versions             the installed server versions, newest first
#   fb_client_version       the version of the client library's own engine
#   fb_default_version      the version a private server runs by default
#   fb_root VERSION         the packaged configuration root of VERSION
#   fb_program VERSION NAME the real program NAME of VERSION (firebird, isql-fb ...)
#
# Debian 12 installs Firebird 3.0 alone, its programs straight in /usr/sbin
# and /usr/bin. Debian 13 installs 3.0 and 4.0 side by side: those names are
# a wrapper that sets FIREBIRD to the packaged root whatever the caller set,
# so a private root would be ignored; the real programs are under
# /usr/lib/firebird/VERSION/bin.

fb_multiarch() {
    local m
    m=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch 2>/dev/null || true)
    echo "${m:-x86_64-linux-gnu}"
}

fb_root() {
    echo "/usr/lib/$(fb_multiarch)/firebird/$1"
}

# A wrapper is a script; the real program is an ELF file.
fb_is_real() {
    [[ -f $1 && -x $1 ]] && [[ $(head -c 4 "$1" 2>/dev/null | od -An -c | tr -d ' ') == 177ELF ]]
}

fb_program() {
    local version=$1 name=$2 p
    if [[ -d /usr/lib/firebird ]]; then
        p=/usr/lib/firebird/$version/bin/$name
        fb_is_real "$p" && { echo "$p"; return 0; }
    elif [[ -d $(fb_root "$version")/plugins ]]; then
        for p in "/usr/sbin/$name" "/usr/bin/$name"; do
            fb_is_real "$p" && { echo "$p"; return 0; }
        done
    fi
    echo "firebird: no $name of Firebird $version on this machine" >&2
    return 1
}

fb_versions() {
    local v
    for v in 5.0 4.0 3.0; do
        [[ -f $(fb_root "$v")/plugins/libSrp.so ]] || continue
        fb_program "$v" firebird >/dev/null 2>&1 && echo "$v"
    done
    return 0
}

# The engine a plain local path opens is the client library's own, whose root
# alone carries the messages file and the library beside its plugins.
fb_client_version() {
    local v root
    for v in 5.0 4.0 3.0; do
        root=$(fb_root "$v")
        [[ -f $root/firebird.msg && -d $root/lib && -d $root/plugins ]] && { echo "$v"; return 0; }
    done
    echo "firebird: no Firebird client root in /usr/lib/$(fb_multiarch)/firebird" >&2
    return 1
}

# The private server runs the client's own version where that server is
# installed: a database the suite makes on the server is then one that the
# embedded engine can open too (Firebird 4 opens no Firebird 3 file).
# TORNAVEL_FB_VERSION names another.
fb_default_version() {
    local own installed
    if [[ -n ${TORNAVEL_FB_VERSION:-} ]]; then
        echo "$TORNAVEL_FB_VERSION"
        return 0
    fi
    own=$(fb_client_version) || return 1
    installed=$(fb_versions)
    [[ -n $installed ]] || return 1
    if [[ $'\n'$installed$'\n' == *$'\n'$own$'\n'* ]]; then
        echo "$own"
    else
        echo "${installed%%$'\n'*}"
    fi
}
