#!/bin/sh
# The Wine prefix of one architecture for one test run: made fresh by the
# setup of the run's Wine tests, cloned by each test (a clone is ready at
# once, a new prefix takes seconds) and removed by the run's clean-up.
#
#   prefix.sh create win64|win32 LOADER WINESERVER RECORD
#   prefix.sh remove WINESERVER RECORD
#
# RECORD is the file that names the prefix for the tests; LOADER and
# WINESERVER are the programs that the build found. Without either (the
# 32-bit Wine needs i386 packages) nothing is made and the tests of that
# architecture skip themselves.
set -eu

remove() {
    [ -f "$2" ] || return 0
    old=$(cat "$2")
    if [ -d "$old" ]; then
        [ -z "$1" ] || WINEPREFIX="$old" timeout 30 "$1" -k 2>/dev/null || true
        rm -rf "$old"
    fi
    rm -f "$2"
}

case "${1:-}" in
create)
    arch=$2 loader=$3 server=$4 record=$5
    remove "$server" "$record"
    if [ ! -x "$loader" ] || [ ! -x "$server" ]; then
        echo "no Wine loader (\"$loader\") or wineserver (\"$server\"): the $arch runs will be skipped"
        exit 0
    fi
    dir=$(mktemp -d /tmp/texfilter-wine-"$arch"-XXXXXX)
    export WINEPREFIX="$dir" WINEARCH="$arch" WINEDEBUG=-all
    # Without Mono and Gecko, which the program does not use.
    export WINEDLLOVERRIDES="mscoree=;mshtml="
    unset DISPLAY
    trap 'timeout 30 "$server" -k 2>/dev/null || true' EXIT
    timeout 300 "$loader" wineboot -i
    # The program's windows are placed as it asks, without a window manager.
    timeout 60 "$loader" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f
    # The server writes the registry out when it ends.
    timeout 60 "$server" -w
    [ -f "$WINEPREFIX/user.reg" ] && [ -f "$WINEPREFIX/system.reg" ]
    echo "$WINEPREFIX" > "$record"
    echo "made $WINEPREFIX"
    ;;
remove)
    remove "$2" "$3"
    ;;
*)
    echo "usage: $0 create win64|win32 LOADER WINESERVER RECORD | remove WINESERVER RECORD" >&2
    exit 2
    ;;
esac
