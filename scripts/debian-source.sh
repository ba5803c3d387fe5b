# Sourced by the scripts that cross-build a Debian source package for Windows.
#   debian_source_version BINARY         the source version of an installed binary package
#   debian_source_fetch WORK SOURCE=VERSION...
#                                        unpacks each source package into WORK/<SOURCE>-<VERSION>/
#   debian_source_folder WORK SOURCE     the folder a fetch unpacked SOURCE into
#   debian_source SOURCE VERSION WORK    fetches one package and prints its folder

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
    if ! apt-get "${options[@]}" update >"$work/apt.log" 2>&1; then
        echo "apt-get update for the sources of $* failed:" >&2
        cat "$work/apt.log" >&2
        return 1
    fi
    # Some archives lack the upstream signature (.asc) that a .dsc lists; it only vouches for
    # the upstream tarball, which the .dsc's own checksums vouch for as well, so its absence
    # alone is no failure. Anything else that is missing is.
    if ! (cd "$work" && apt-get "${options[@]}" source --download-only "$@" >>"$work/apt.log" 2>&1) &&
       grep '^E: Failed to fetch [a-z]*:' "$work/apt.log" | grep -qv '\.asc '; then
        echo "apt-get source $* failed:" >&2
        cat "$work/apt.log" >&2
        return 1
    fi
    rm -rf "$apt"
    local spec
    for spec in "$@"; do
        debian_source_unpack "$work" "${spec%%=*}" "${spec#*=}" || return 1
    done
}

debian_source_unpack() {
    local work=$1 package=$2 version=$3 dsc file
    dsc=$(find "$work" -maxdepth 1 -name "${package}_*.dsc" | head -1)
    [ -n "$dsc" ] || { echo "no .dsc of $package was fetched" >&2; return 1; }
    # The .dsc came checked against the archive's signed index; dpkg-source checks every file it
    # lists against it.
    sed -i '/\.asc$/d' "$dsc"
    for file in $(awk '/^Files:/ { files = 1; next } /^[^ ]/ { files = 0 } files { print $3 }' "$dsc"); do
        [ -f "$work/$file" ] || { echo "$file of $package was not fetched" >&2; return 1; }
    done
    (cd "$work" && dpkg-source -x "$(basename "$dsc")" "$package-$version" >>"$work/apt.log" 2>&1) ||
        { echo "dpkg-source could not unpack $package:" >&2; tail -5 "$work/apt.log" >&2; return 1; }
}

debian_source_folder() {
    local folder
    folder=$(find "$1" -maxdepth 1 -type d -name "$2-*" | head -1)
    [ -n "$folder" ] || { echo "apt-get source unpacked no $2-* folder" >&2; return 1; }
    printf '%s\n' "$folder"
}

debian_source() {
    debian_source_fetch "$3" "$1=$2" && debian_source_folder "$3" "$1"
}
