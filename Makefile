# The two commands of the README: `make run` and `make test`. Both install the
# Debian 12 packages they need when they are missing. The builds are the
# presets of CMakePresets.json, each in a directory of its own; these are
# the directories that the targets read from.

BUILD       = build
BUILD_DEV   = build-dev
BUILD_BENCH = build-bench
BUILD_WIN   = build-mingw
BUILD_WIN32 = build-mingw32
DIST        ?= dist
JOBS        ?= $(shell nproc)
FUZZ_SECONDS ?= 60
BENCH_PAIRS ?= 9
# Where `make bench` writes its table; bench/results.md, the record kept in
# the repository, only when asked: make bench BENCH_RESULTS=bench/results.md
BENCH_RESULTS ?= $(BUILD_BENCH)/results.md
# The Debian package's maintainer, "Name <mail>"; the build's own when unset
# (packaging/CMakeLists.txt).
MAINTAINER ?=

RUN_PACKAGES  = cmake g++ make pkg-config libgl-dev libglu1-mesa-dev libx11-dev libxrandr-dev libgl1-mesa-dri
# CPack's Debian package: dpkg-shlibdeps finds the libraries it needs, file
# the executables to ask it about. The package's test checks it with
# lintian and its man page with mandoc.
DEB_PACKAGES  = dpkg-dev file
TEST_PACKAGES = $(RUN_PACKAGES) $(DEB_PACKAGES) lintian mandoc libxtst-dev libxdamage-dev xvfb x11-xkb-utils libgtest-dev \
                libgmock-dev libbenchmark-dev libstb-dev nettle-dev clang-14 libclang-rt-14-dev clang-format-14
# `make pictures` draws its plot with gnuplot's cairo terminal in the font its
# script names, and so does its test in `make test`.
PICTURES_PACKAGES = gnuplot-nox fonts-dejavu-core
TEST_PACKAGES += $(PICTURES_PACKAGES)
# The display-mode tests need an X server with more than one mode, the
# window-frame tests a window manager.
XORG_PACKAGES = xserver-xorg-core xserver-xorg-video-dummy openbox
# The benchmark counts system calls with perf, and those of a start-up with
# strace.
BENCH_PACKAGES = linux-perf strace
# The Windows builds, 64- and 32-bit, and Wine to run them in the tests. The
# 32-bit Wine comes from the i386 architecture with the 32-bit X and GL
# libraries that it loads; without them its tests are skipped.
WINDOWS_PACKAGES = g++-mingw-w64-x86-64 g++-mingw-w64-i686
WINE_PACKAGES    = wine64
WINE32_PACKAGES  = wine32:i386 libgl1:i386 libglx-mesa0:i386 libgl1-mesa-dri:i386 libxrandr2:i386 \
                   libxrender1:i386 libxi6:i386 libxxf86vm1:i386 libxinerama1:i386 libxcursor1:i386 \
                   libxfixes3:i386 libxcomposite1:i386

# Wait for another apt or dpkg run to finish instead of failing at once.
APT_WAIT = -o DPkg::Lock::Timeout=600

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: run test build windows windows-builds fuzz bench pictures deb format deps-run deps-test deps-windows deps-wine clean

define install_missing
	@missing=$$(for p in $(1); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
		echo "installing:" $$missing; \
		$(SUDO) apt-get $(APT_WAIT) update -q && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get $(APT_WAIT) install -y -q $(2) $$missing; \
	fi
endef

deps-run:
	$(call install_missing,$(RUN_PACKAGES),)

deps-test:
	$(call install_missing,$(TEST_PACKAGES),)
	$(call install_missing,$(XORG_PACKAGES),--no-install-recommends)

deps-windows:
	$(call install_missing,$(WINDOWS_PACKAGES),)

# Adding i386 is done once; the apt-get update of the install then fetches
# its lists. Should its packages be unobtainable, make goes on.
deps-wine:
	$(call install_missing,$(WINE_PACKAGES),--no-install-recommends)
	@dpkg --print-foreign-architectures | grep -qx i386 || $(SUDO) dpkg --add-architecture i386
	-$(call install_missing,$(WINE32_PACKAGES),--no-install-recommends)

# The workflow presets configure, build and test a preset in one go, with
# JOBS jobs at each step.
WORKFLOW = CMAKE_BUILD_PARALLEL_LEVEL=$(JOBS) CTEST_PARALLEL_LEVEL=$(JOBS) cmake --workflow --preset

build: deps-run
	$(WORKFLOW) default

# texfilter in demo/ (packaging/run_demo.sh): the sample picture, made by
# our own generator, only where demo/ has no texture.bmp, so that a picture
# of the user's own stays as it is. Without DISPLAY it says so before
# anything is built; after a failed start it says which step failed and
# what to do, and fails.
run:
	@. packaging/start_checks.sh && texfilter_require_display "make run"
	@$(MAKE) --no-print-directory build
	@sh packaging/run_demo.sh $(BUILD) demo

# What CI runs, one workflow preset a build: every build of it, the Windows
# ones too, treats warnings as errors (as every preset but default does). The
# Wine tests run the Windows builds made first; the Clang build makes sure
# the tree builds with Clang, and runs the tests that need no X server.
test: deps-test deps-wine windows-builds
	$(WORKFLOW) asan
	$(WORKFLOW) dev
	$(WORKFLOW) clang

# Both Windows builds (cross-compiled with MinGW-w64) and a zip of each in
# dist/: the program, the sample main.ini and picture, and how to run it.
windows: build windows-builds
	$(BUILD)/make_sample $(BUILD_WIN)/texture.bmp
	$(call windows_zip,$(BUILD_WIN),win64)
	$(call windows_zip,$(BUILD_WIN32),win32)

windows-builds: deps-windows
	$(WORKFLOW) win64
	$(WORKFLOW) win32

# $(1) the build, $(2) win64 or win32. The texts get Windows line endings.
define windows_zip
	rm -rf $(1)/zip && mkdir -p $(1)/zip/texfilter-$(2) $(DIST)
	cp $(1)/texfilter.exe $(BUILD_WIN)/texture.bmp $(1)/zip/texfilter-$(2)/
	sed 's/$$/\r/' demo/main.ini > $(1)/zip/texfilter-$(2)/main.ini
	sed 's/$$/\r/' $(1)/README.txt > $(1)/zip/texfilter-$(2)/README.txt
	sed 's/$$/\r/' LICENSE > $(1)/zip/texfilter-$(2)/LICENSE.txt
	rm -f $(DIST)/texfilter-$(2).zip
	cd $(1)/zip && cmake -E tar cf $(abspath $(DIST))/texfilter-$(2).zip --format=zip texfilter-$(2)
endef

# CI runs it too; the fuzz preset treats warnings as errors.
fuzz: deps-test
	FUZZ_SECONDS=$(FUZZ_SECONDS) fuzz/run.sh

# texfilter against its floor program, then the loader, built optimised in
# a build of their own: one table on the terminal, also written to
# BENCH_RESULTS; what the runs print goes to $(BUILD_BENCH)/bench-output.txt.
bench: deps-test
	$(call install_missing,$(BENCH_PACKAGES),--no-install-recommends)
	cmake --preset bench
	cmake --build --preset bench -j $(JOBS) --target against_floor
	@echo "make bench: $(BENCH_PAIRS) runs of each; what they print goes to $(BUILD_BENCH)/bench-output.txt"
	@$(BUILD_BENCH)/bench/against_floor --pairs $(BENCH_PAIRS) --results $(BENCH_RESULTS) \
		--label "$$(git describe --always --dirty 2>/dev/null)" 2> $(BUILD_BENCH)/bench-output.txt || \
		{ tail -n 20 $(BUILD_BENCH)/bench-output.txt; exit 1; }
	@echo "make bench: the table is in $(BENCH_RESULTS)"

# The pictures in pictures/: the program on a private Xvfb, driven by key
# presses, and each filter measured against the reference tool's two ideals.
# PICTURES_DISPLAY=:0 measures on that X server and its driver instead; a
# DISPLAY of the environment is not taken, since the run presses keys.
PICTURES_DISPLAY ?=
pictures: deps-test
	cmake --preset dev
	cmake --build --preset dev -j $(JOBS) --target pictures
	$(BUILD_DEV)/pictures $(if $(PICTURES_DISPLAY),--display '$(PICTURES_DISPLAY)') pictures

# build/texfilter_VERSION_ARCH.deb: what `cmake --install` puts in place, as a
# Debian package.
deb: build
	$(call install_missing,$(DEB_PACKAGES),)
	$(if $(MAINTAINER),cmake --preset default -DTEXFILTER_MAINTAINER='$(MAINTAINER)')
	cd $(BUILD) && cpack -G DEB

# Lays out every C++ file of ours as .clang-format says; the test
# format_check fails on a file that is not.
format:
	$(call install_missing,clang-format-14,)
	cmake -DFIX=ON -P cmake/check_format.cmake

# What the builds made; demo/ (main.ini, your texture.bmp, system.log) stays.
clean:
	rm -rf $(BUILD) $(BUILD_DEV) build-asan build-clang $(BUILD_BENCH) $(BUILD_WIN) $(BUILD_WIN32) build-fuzz $(DIST)
	@echo "make clean: demo/ is left as it is (main.ini, texture.bmp, system.log)"
