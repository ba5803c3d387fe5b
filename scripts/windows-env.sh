# Sourced by the Windows build scripts: a virtual display and a Wine prefix of the build's own, so
# that nothing depends on the user's ~/.wine or on a desktop session.
#   windows_env_up PREFIX   start Xvfb unless DISPLAY is set, create PREFIX once, export WINE*
#   windows_start_server    keep the prefix's Wine server running until windows_stop_server (or
#                           windows_env_down in the same shell)
#   windows_env_down        end the Wine server started here (or wait for this prefix's processes),
#                           then end the Xvfb started here

# Wine's locale follows LANG per process; the suite pins it so that number texts and the ANSI code
# page are the same on every machine.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
export WINEDEBUG=-all
# Without this wineboot offers to download Mono and Gecko, which nothing here uses.
export WINEDLLOVERRIDES="mscoree,mshtml="

windows_display_pid=

windows_start_display() {
    [ -n "${DISPLAY:-}" ] && return 0
    local number_file
    number_file=$(mktemp)
    Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$number_file" >/dev/null 2>&1 &
    windows_display_pid=$!
    local tries=0
    until [ -s "$number_file" ]; do
        tries=$((tries + 1))
        if [ "$tries" -gt 100 ] || ! kill -0 "$windows_display_pid" 2>/dev/null; then
            echo "Xvfb did not start" >&2
            rm -f "$number_file"
            return 1
        fi
        sleep 0.05
    done
    export DISPLAY=":$(tr -d '[:space:]' <"$number_file")"
    rm -f "$number_file"
}

# Wine does not look into the fonts-wine package, and without its Tahoma "MS Shell Dlg" falls
# back to a font of other metrics, which changes every dialog unit.
windows_link_fonts() {
    local fonts="$1/drive_c/windows/Fonts" font
    mkdir -p "$fonts"
    dpkg -L fonts-wine | grep -i '\.ttf$' | while read -r font; do
        ln -sf "$font" "$fonts/$(basename "$font")"
    done
}

windows_create_prefix() {
    local prefix=$1
    mkdir -p "$(dirname "$prefix")"
    (
        flock 9
        [ -f "$prefix/.mp3-ready" ] && exit 0
        rm -rf "$prefix"
        WINEPREFIX="$prefix" wineboot -i >/dev/null 2>&1
        # wineboot returns while the registry is still being written.
        WINEPREFIX="$prefix" wineserver -w
        windows_link_fonts "$prefix"
        touch "$prefix/.mp3-ready"
    ) 9>"$prefix.lock"
    windows_unmanage_windows "$prefix"
}

# The virtual display has no window manager, yet Wine hands top-level windows to one by default and
# then waits 2 s for it at every hide. Unmanaged, they map and unmap at once, as on Windows. Its own
# marker, so that prefixes made before this setting get it too.
windows_unmanage_windows() {
    local prefix=$1
    (
        flock 9
        [ -f "$prefix/.mp3-unmanaged" ] && exit 0
        WINEPREFIX="$prefix" wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f \
            >/dev/null 2>&1
        WINEPREFIX="$prefix" wineserver -w
        touch "$prefix/.mp3-unmanaged"
    ) 9>"$prefix.lock"
}

windows_server_started=

# One server for a whole test run, started here with no pipe of anyone's. A server that a Wine
# program starts on its own inherits that program's output, so ctest waited for each test until
# the server idled out, and a server kept busy by the next test made that wait a minute. (The
# build's test listings run without it: under a server kept running, one listing in a build
# now and then never ended.)
windows_start_server() {
    [ "${MP3_WINE_SERVER_PREFIX:-}" = "$WINEPREFIX" ] && return 0
    wineserver -p </dev/null >/dev/null 2>&1
    export MP3_WINE_SERVER_PREFIX="$WINEPREFIX"
    windows_server_started=1
}

windows_env_up() {
    # The display must exist before the prefix's first Wine process: a wineserver that started
    # without one keeps the prefix's later processes from opening windows.
    windows_start_display
    windows_create_prefix "$1"
    export WINEPREFIX="$1"
}

# The server stays until told: it would outlive the display, and a server without its display
# keeps the prefix's later programs from opening windows. Call it in the shell that started it.
windows_stop_server() {
    [ -n "$windows_server_started" ] || return 0
    wineserver -k 2>/dev/null || true
    unset MP3_WINE_SERVER_PREFIX
    windows_server_started=
}

windows_env_down() {
    if [ -n "$windows_server_started" ]; then
        windows_stop_server
    elif [ -n "${WINEPREFIX:-}" ] && [ "${MP3_WINE_SERVER_PREFIX:-}" != "$WINEPREFIX" ]; then
        wineserver -w 2>/dev/null || true
    fi
    if [ -n "$windows_display_pid" ]; then
        kill "$windows_display_pid" 2>/dev/null || true
        wait "$windows_display_pid" 2>/dev/null || true
        windows_display_pid=
    fi
}
