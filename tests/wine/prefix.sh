#!/bin/sh
# The Wine prefix of one architecture for one test run: made fresh by the
# setup of the run's Wine tests, cloned by each test (a clone is ready at
# once, a new prefix takes seconds) and removed by the run's clean-up.
#
#   prefix.sh create win64|win32 LOADER RECORD
#   prefix.sh remove RECORD
#
# RECORD is the file that names the prefix for the tests. Without LOADER
# (the 32-bit Wine needs i386 packages) nothing is made and the tests of
# that architecture skip themselves.
set -eu

remove() {
    [ -f "$1" ] || return 0
    old=$(cat "$1")
    if [ -d "$old" ]; then
        WINEPREFIX="$old" timeout 30 /usr/lib/wine/wineserver -k 2>/dev/null || true
        rm -rf "$old"
    fi
    rm -f "$1"
}

case "${1:-}" in
create)
    arch=$2 loader=$3 record=$4
    remove "$record"
    if [ ! -x "$loader" ]; then
        echo "no $loader: the $arch runs will be skipped"
        exit 0
    fi
    dir=$(mktemp -d /tmp/texfilter-wine-"$arch"-XXXXXX)
    export WINEPREFIX="$dir" WINEARCH="$arch" WINEDEBUG=-all
    # Without Mono and Gecko, which the program does not use.
    export WINEDLLOVERRIDES="mscoree=;mshtml="
    unset DISPLAY
    trap 'timeout 30 /usr/lib/wine/wineserver -k 2>/dev/null || true' EXIT
    timeout 300 "$loader" wineboot -i
    # The program's windows are placed as it asks, without a window manager.
    timeout 60 "$loader" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f
    # The server writes the registry out when it ends.
    timeout 60 /usr/lib/wine/wineserver -w
    [ -f "$WINEPREFIX/user.reg" ] && [ -f "$WINEPREFIX/system.reg" ]
    echo "$WINEPREFIX" > "$record"
    echo "made $WINEPREFIX"
    ;;
remove)
    remove "$2"
    ;;
*)
    echo "usage: $0 create win64|win32 LOADER RECORD | remove RECORD" >&2
    exit 2
    ;;
esac
