# What texfilter-launch and `make run` say about a start. texfilter itself
# exits with 0 whatever happens and tells only in system.log how far its
# start got (the step before "===FAILED" is the one that failed); these
# functions say it on the terminal. Sourced by run_demo.sh and built into
# the launcher; they define functions only.

# Stops with a word to the user when DISPLAY is unset or empty, before
# anything is started. $1 names the caller.
texfilter_require_display() {
    [ -n "${DISPLAY-}" ] && return 0
    printf '%s: DISPLAY is not set: texfilter needs an X display. Start it in a desktop session, or name the display (DISPLAY=:0).\n' "$1" >&2
    exit 1
}

# After a run in the folder of the log $2: when the log tells of a failed
# start, prints the step that failed, what it means and what to do, and
# returns 1; otherwise returns 0. $1 names the caller.
texfilter_explain_failed_start() {
    [ -f "$2" ] && grep -qx '===FAILED' "$2" || return 0
    texfilter_step=$(sed -n '/^===FAILED$/{x;p;q;};h' "$2")
    texfilter_ini=${2%/*}/main.ini
    case $texfilter_step in
    "...registering window class")
        texfilter_meaning="No window system: no X display could be opened (DISPLAY=${DISPLAY-} unreachable)."
        texfilter_todo="Check that DISPLAY names an X server that runs and lets you connect (xdpyinfo tells)." ;;
    "...calling CDS")
        texfilter_meaning="The display refused the mode: a depth it has no visual for, or in fullscreen a width x height it cannot switch to."
        texfilter_todo="In $texfilter_ini run windowed (fullscr=0), or pick a size that xrandr lists, at a depth the screen has (xdpyinfo)." ;;
    "...creating window")
        texfilter_meaning="No window of that size: a width or height of 0 or less."
        texfilter_todo="Set width and height in $texfilter_ini to 1 or more." ;;
    "...getting DC" | "...choosing desired PF" | "...getting information about PF")
        texfilter_meaning="No OpenGL pixel format for the window: the X server has no GLX."
        texfilter_todo="Use an X server with GLX (glxinfo tells) and Mesa's drivers (libgl1-mesa-dri)." ;;
    "...checking for hardware acceleration" | "...choosed PFD="*)
        texfilter_meaning="The pixel format granted is the system's generic software one (a config GLX marks slow), which texfilter refuses."
        texfilter_todo="Use an OpenGL driver whose configs GLX does not mark slow (glxinfo -v shows the caveats)." ;;
    "...setting pixel format" | "...creating OGLRC" | "...making current")
        texfilter_meaning="The driver refused the pixel format or the context."
        texfilter_todo="Try other depth, zbuff and stencil values in $texfilter_ini, or another driver (LIBGL_ALWAYS_SOFTWARE=1 for Mesa's llvmpipe)." ;;
    *)
        texfilter_meaning="The step before \"===FAILED\" in the log is the one that failed."
        texfilter_todo="See \"When something goes wrong\" in the README." ;;
    esac
    printf '%s: texfilter did not start: it failed at "%s" (%s).\n%s\nWhat to do: %s\n' "$1" "$texfilter_step" "$2" \
        "$texfilter_meaning" "$texfilter_todo" >&2
    return 1
}
