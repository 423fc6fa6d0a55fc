#!/bin/sh
# A packager's configuration, `cmake -S SOURCE -B DIR` with no option, on a
# machine without the test packages (the test packager_configure):
#
#   packager_configure.sh CMAKE MAKE SOURCE SCRATCH
#
# Fails if the configuration fails, or if it looked for anything that only
# the tests need: it is traced, and no find_package, find_path,
# find_library, find_program or pkg-config module of it may name a test
# library or a test program. Run as root where unshare(1) and overlayfs
# work, the configuration runs in a mount namespace of its own in which
# every file of the libraries that TEST_PACKAGES adds to RUN_PACKAGES (the
# Makefile's lists) is hidden under an overlay of /usr, so that it runs as
# on a machine that never had them; elsewhere the trace alone is read.
set -eu
cmake=$1 make=$2 source=$3 scratch=$4

rm -rf "$scratch"
mkdir -p "$scratch"
trace=$scratch/trace.json
configure="'$cmake' -S '$source' -B '$scratch/build' --trace-expand --trace-format=json-v1 \
--trace-redirect='$trace' > '$scratch/configure.txt' 2>&1"

packages=$("$make" -s --no-print-directory -C "$source" \
    --eval 'texfilter-test-libraries: ; @echo $(filter %-dev,$(filter-out $(RUN_PACKAGES) $(DEB_PACKAGES),$(TEST_PACKAGES)))' \
    texfilter-test-libraries)
echo "the test packages' libraries: $packages"

hidden=no
if [ "$(id -u)" = 0 ] && command -v unshare > /dev/null && command -v dpkg-query > /dev/null; then
    upper=$scratch/upper
    mkdir -p "$upper" "$scratch/work"
    # An overlay's character device 0/0 hides the file of that name below it.
    # shellcheck disable=SC2086
    dpkg-query -L $packages | while read -r file; do
        case $file in
        /usr/*) [ -d "$file" ] || { mkdir -p "$upper/$(dirname "${file#/usr/}")" && mknod "$upper/${file#/usr/}" c 0 0; } ;;
        esac
    done
    first=$(cd "$upper" && find . ! -type d | head -n 1)
    if unshare -m sh -c "mount -t overlay overlay -o 'lowerdir=/usr,upperdir=$upper,workdir=$scratch/work' /usr &&
                         [ ! -e '/usr/${first#./}' ] && echo hidden > '$scratch/hidden' && $configure"; then
        status=0
    else
        status=$?
    fi
    if [ -f "$scratch/hidden" ]; then
        hidden=yes
        echo "configured with $(cd "$upper" && find . ! -type d | wc -l) files of theirs hidden"
    fi
fi
if [ "$hidden" = no ]; then
    echo "configured with the test packages in place (hiding them needs root, unshare and overlayfs)"
    status=0
    sh -c "$configure" || status=$?
fi
if [ "$status" != 0 ]; then
    cat "$scratch/configure.txt"
    echo "the configuration failed"
    exit 1
fi

# The arguments of every search of the configuration, to be read for a test
# library or program.
searches=$(grep -E '"cmd":"(find_[a-z_]+|pkg_check_modules|pkg_search_module)"' "$trace" |
    sed -E 's/.*"args":(\[[^]]*\]).*"cmd":"([a-z_]+)".*/\2 \1/' || true)
test_only='(^|[^a-z0-9_])(gtest|gmock|benchmark|stb|stb_[a-z_]+|nettle|xtst|xtest|xdamage|xvfb|xorg|openbox|wine(64|server)?|lintian|mandoc|strace|perf|clang-format(-[0-9]+)?|[a-z0-9_]+-w64-mingw32-objdump)([^a-z0-9_]|$)'
found=$(printf '%s\n' "$searches" | tr 'A-Z' 'a-z' | grep -E "$test_only" || true)
if [ -n "$found" ]; then
    echo "a plain configuration looks for what only the tests need:"
    printf '%s\n' "$found"
    exit 1
fi
echo "$(printf '%s\n' "$searches" | grep -c . || true) searches, none for a test library or program"
