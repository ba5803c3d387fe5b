# Sourced by the scripts that cross-build a Debian source package for Windows.
#   debian_source_version BINARY         the source version of an installed binary package
#   debian_source_fetch WORK SOURCE=VERSION...
#                                        unpacks each source package into WORK/<SOURCE>-*/
#   debian_source_folder WORK SOURCE     the folder a fetch unpacked SOURCE into

# The Windows builds come from the same source as the native packages they are compared with.
debian_source_version() {
    local version
    version=$(dpkg-query -W -f='${source:Version}' "$1" 2>/dev/null || true)
    [ -n "$version" ] || { echo "the native package $1 is not installed" >&2; return 1; }
    printf '%s\n' "$version"
}

# apt works from an index of our own that lists only the deb-src twin of the system's Debian
# entries: the machine's sources, lists and locks stay untouched, and the download is still
# checked against the archive's signed index. One index serves every package of a call.
debian_source_fetch() {
    local work=$1 apt="$1/apt"
    shift
    mkdir -p "$apt/sources" "$apt/lists/partial" "$apt/archives/partial"
    local listed=0 file
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] && grep -qi '^URIs:.*debian' "$file" || continue
        sed 's/^Types:.*/Types: deb-src/' "$file" >"$apt/sources/$(basename "$file")"
        listed=1
    done
    local list="$apt/sources.list"
    grep -h '^deb .*debian' /etc/apt/sources.list 2>/dev/null | sed 's/^deb /deb-src /' >"$list" || true
    [ -s "$list" ] && listed=1
    [ "$listed" = 1 ] || { echo "no Debian archive entry found under /etc/apt" >&2; return 1; }
    local options=(-q -o Dir::Etc::SourceList="$list" -o Dir::Etc::SourceParts="$apt/sources"
                   -o Dir::State::Lists="$apt/lists" -o Dir::Cache::Archives="$apt/archives"
                   -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache=
                   -o APT::Sandbox::User="$(id -un)")
    if ! apt-get "${options[@]}" update >"$work/apt.log" 2>&1 ||
       ! (cd "$work" && apt-get "${options[@]}" source "$@" >>"$work/apt.log" 2>&1); then
        echo "apt-get source $* failed:" >&2
        cat "$work/apt.log" >&2
        return 1
    fi
    rm -rf "$apt"
}

debian_source_folder() {
    local folder
    folder=$(find "$1" -maxdepth 1 -type d -name "$2-*" | head -1)
    [ -n "$folder" ] || { echo "apt-get source unpacked no $2-* folder" >&2; return 1; }
    printf '%s\n' "$folder"
}
