# shellcheck shell=bash
# A fresh minimal Debian root to run this project's commands in, for the
# scripts that prove them on a clean machine; sourced, not run. Needs root.
#
#   root_make TARGET RELEASE CACHE LOG   debootstraps RELEASE into TARGET (its
#                                        downloads kept in CACHE), with the
#                                        release's archives and no services
#   root_mount TARGET APT [SHARED]       /proc, /dev and /dev/pts; APT as its
#                                        package cache; SHARED at the same path
#   root_unmount TARGET                  undoes root_mount, lazily if busy
#   root_stop_processes TARGET           kills every process whose root it is
#   root_remove TARGET                   all three, then removes the root
#   root_run TARGET COMMAND...           COMMAND in it, as a fresh login has it
#
# Uses debian_archive from apt-sources.sh, which the caller sources too.

root_make() {
    local target=$1 codename=$2 cache=$3 log=$4 mirror security
    read -r mirror security <<<"$(debian_archive "$codename")"
    [[ -n $mirror ]] || { echo "no Debian archive in this machine's apt sources" >&2; return 1; }
    root_remove "$target"
    mkdir -p "$cache"
    debootstrap --variant=minbase --cache-dir="$cache" "$codename" "$target" "$mirror" >"$log" 2>&1 ||
        { tail -n 30 "$log" >&2; echo "debootstrap of $codename failed" >&2; return 1; }
    {
        echo "deb $mirror $codename main"
        echo "deb $mirror $codename-updates main"
        echo "deb $security $codename-security main"
    } >"$target/etc/apt/sources.list"
    # Packages must not start their services in the root (Firebird's would).
    printf '#!/bin/sh\nexit 101\n' >"$target/usr/sbin/policy-rc.d"
    chmod +x "$target/usr/sbin/policy-rc.d"
}

root_mount() {
    local target=$1 apt=$2 shared=${3:-}
    mount -t proc proc "$target/proc"
    mount --bind /dev "$target/dev"
    mount --bind /dev/pts "$target/dev/pts"
    mkdir -p "$apt"
    mount --bind "$apt" "$target/var/cache/apt/archives"
    if [[ -n $shared ]]; then
        mkdir -p "$target$shared"
        mount --bind "$shared" "$target$shared"
    fi
}

root_unmount() {
    local target=$1 m
    [[ -d $target ]] || return 0
    # Deepest first: what was mounted last under the root.
    while read -r m; do
        umount "$m" 2>/dev/null || umount -l "$m"
    done < <(awk -v t="$target" '$2 == t || index($2, t "/") == 1 { print $2 }' /proc/mounts | sort -r)
}

root_stop_processes() {
    local target=$1 p r
    [[ -d $target ]] || return 0
    for p in /proc/[0-9]*; do
        r=$(readlink "$p/root" 2>/dev/null) || continue
        [[ $r == "$target" ]] && kill -KILL "${p#/proc/}" 2>/dev/null
    done
    return 0
}

root_remove() {
    local target=$1
    [[ -d $target ]] || return 0
    root_stop_processes "$target"
    root_unmount "$target"
    # Never through a mount that is still there.
    if grep -q " $target/" /proc/mounts; then
        echo "$target still has mounts; left in place" >&2
        return 1
    fi
    rm -rf --one-file-system "$target"
}

root_run() {
    local target=$1
    shift
    chroot "$target" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"
}
