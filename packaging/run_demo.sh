#!/bin/sh
# `make run`: texfilter in a folder of the checkout (demo/), which holds a
# main.ini and the user's texture.bmp; the sample picture is made there only
# when there is none, so a picture of the user's own is never written over.
# Says why a start failed, and then exits with 1.
#
#   run_demo.sh BUILD FOLDER
set -eu
here=$(dirname -- "$0")
. "$here/start_checks.sh"

[ $# -eq 2 ] || { echo "usage: run_demo.sh BUILD FOLDER" >&2; exit 2; }
build=$(cd -- "$1" && pwd)
folder=$2

texfilter_require_display "make run"
# A dangling link counts as a picture too: the sample is not written
# through it.
if [ ! -e "$folder/texture.bmp" ] && [ ! -L "$folder/texture.bmp" ]; then
    "$build/make_sample" "$folder/texture.bmp"
fi
status=0
(cd -- "$folder" && exec "$build/texfilter") || status=$?
texfilter_explain_failed_start "make run" "$folder/system.log" || exit 1
exit "$status"
