# shellcheck shell=bash
# Which Debian archives this machine's apt uses, for the scripts that
# debootstrap a clean root from them; sourced, not run.
#
#   apt_sources              "URI SUITE..." for each Debian archive, both formats
#   debian_archive RELEASE   "MIRROR SECURITY": the archive holding RELEASE (else
#                            the first that is not a security one) and the one
#                            holding RELEASE-security (else its usual neighbour)

apt_sources() {
    local f
    for f in /etc/apt/sources.list.d/*.sources; do
        [[ -f $f ]] || continue
        awk 'BEGIN { RS = ""; FS = "\n" }
             {
               types = uris = suites = ""; enabled = 1
               for (i = 1; i <= NF; i++) {
                 if ($i ~ /^Types:/) types = substr($i, 7)
                 if ($i ~ /^URIs:/) uris = substr($i, 6)
                 if ($i ~ /^Suites:/) suites = substr($i, 8)
                 if ($i ~ /^Enabled: *no/) enabled = 0
               }
               if (enabled && types ~ /(^| )deb( |$)/) {
                 split(uris, u, " "); print u[1], suites
               }
             }' "$f"
    done
    { cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null || true; } |
        awk '$1 == "deb" && $2 !~ /^\[/ { print $2, $3 } $1 == "deb" && $2 ~ /^\[/ { print $3, $4 }'
}

debian_archive() {
    local codename=$1 list mirror security
    list=$(apt_sources)
    mirror=$(awk -v r="$codename" '{ for (i = 2; i <= NF; i++) if ($i == r) { print $1; exit } }' <<<"$list")
    # A release this machine does not run comes from the same archive as its own.
    [[ -n $mirror ]] || mirror=$(awk '$2 !~ /-security$/ { print $1; exit }' <<<"$list")
    security=$(awk -v r="$codename-security" '{ for (i = 2; i <= NF; i++) if ($i == r) { print $1; exit } }' <<<"$list")
    [[ -n $security || -z $mirror ]] || security=${mirror%/debian*}/debian-security
    echo "$mirror $security"
}
