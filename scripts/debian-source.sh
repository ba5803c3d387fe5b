# Sourced by the scripts that cross-build a Debian package's source for Windows.
#   debian_source PACKAGE VERSION WORK   unpacks PACKAGE=VERSION's source under WORK and prints
#                                        the folder it made
# apt works from an index of our own that lists only the deb-src twin of the system's Debian
# entries: the machine's sources, lists and locks stay untouched, and the download is still
# checked against the archive's signed index.
debian_source() {
    local package=$1 version=$2 work=$3 apt="$3/apt"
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
        echo "apt-get update for the source of $package failed:" >&2
        cat "$work/apt.log" >&2
        return 1
    fi
    # Some archives lack the upstream signature (.asc) that a .dsc lists; it only vouches for
    # the upstream tarball, which the .dsc's own checksums vouch for as well, so its absence
    # alone is no failure. Anything else that is missing is.
    if ! (cd "$work" && apt-get "${options[@]}" source --download-only "$package=$version" \
            >>"$work/apt.log" 2>&1) &&
       grep '^E: Failed to fetch [a-z]*:' "$work/apt.log" | grep -qv '\.asc '; then
        echo "apt-get source $package=$version failed:" >&2
        cat "$work/apt.log" >&2
        return 1
    fi
    rm -rf "$apt"
    local dsc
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
    echo "$work/$package-$version"
}
