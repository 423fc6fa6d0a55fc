# The two commands of the README: `make run` and `make test`. Both install the
# Debian 12 packages they need when they are missing.

BUILD       ?= build
BUILD_ASAN  ?= build-asan
BUILD_WIN   ?= build-mingw
JOBS        ?= $(shell nproc)
FUZZ_SECONDS ?= 60
BENCH_PAIRS ?= 9

RUN_PACKAGES  = cmake g++ make pkg-config libgl-dev libglu1-mesa-dev libx11-dev libxrandr-dev libgl1-mesa-dri
TEST_PACKAGES = $(RUN_PACKAGES) libxtst-dev libxdamage-dev xvfb x11-xkb-utils libgtest-dev libgmock-dev \
                libbenchmark-dev libstb-dev nettle-dev g++-mingw-w64-x86-64 clang-14 libclang-rt-14-dev
# The display-mode tests need an X server with more than one mode, the
# window-frame tests a window manager.
XORG_PACKAGES = xserver-xorg-core xserver-xorg-video-dummy openbox
# The benchmark counts system calls with perf.
BENCH_PACKAGES = linux-perf

# Wait for another apt or dpkg run to finish instead of failing at once.
APT_WAIT = -o DPkg::Lock::Timeout=600

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: run test build fuzz bench pictures deb deps-run deps-test clean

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

build: deps-run
	cmake -S . -B $(BUILD) -DTEXFILTER_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS)

# The sample picture is made by our own generator, not shipped.
run: build
	$(BUILD)/make_sample demo/texture.bmp
	cd demo && ../$(BUILD)/texfilter

test: deps-test
	cmake -S . -B $(BUILD) -DTEXFILTER_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)
	cmake -S . -B $(BUILD_ASAN) -DTEXFILTER_TESTS=ON -DTEXFILTER_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
	cmake --build $(BUILD_ASAN) -j $(JOBS)
	cmake -S . -B $(BUILD_WIN) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD_WIN) -j $(JOBS)
	cd $(BUILD_ASAN) && ctest --output-on-failure -j $(JOBS) --timeout 300
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

fuzz: deps-test
	FUZZ_SECONDS=$(FUZZ_SECONDS) fuzz/run.sh

# texfilter against its floor program, then the loader; one table, also
# written to bench/results.md.
bench: deps-test
	$(call install_missing,$(BENCH_PACKAGES),--no-install-recommends)
	cmake -S . -B $(BUILD) -DTEXFILTER_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)
	$(BUILD)/bench/against_floor --pairs $(BENCH_PAIRS) --results bench/results.md --label "$$(git describe --always --dirty 2>/dev/null)"

# The pictures in pictures/: the program on a private Xvfb, driven by key
# presses, and each filter measured against the reference tool's ideal.
pictures: deps-test
	cmake -S . -B $(BUILD) -DTEXFILTER_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS) --target pictures
	$(BUILD)/pictures pictures

# build/texfilter_VERSION_ARCH.deb: what `cmake --install` puts in place, as a
# Debian package.
deb: build
	$(call install_missing,$(DEB_PACKAGES),)
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_WIN) build-fuzz
