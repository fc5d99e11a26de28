# SPDX-License-Identifier: MIT
# make run      builds and starts the game
# make test     builds everything and runs the whole test suite
# make unit     builds and runs the in-process suites (seconds), with the
#               desktop tier too where the folder has it
# make package  builds the Debian package
# make load-test  runs the whole suite three times beside a load (stress-ng)
# make bench    runs the benchmarks
# make screenshots  draws docs/*.png again from the game itself
# make windows  builds the game for 64-bit Windows (MinGW-w64) against Qt
#               built from Debian's own source (scripts/windows-qt, kept in
#               ~/.cache for the next build): build-windows/ZELVIK/ is the
#               folder a player runs
# make windows-test  that, and the Windows build's suites and the game
#               itself under Wine (ctest -L windows)
# make web      builds the game for the browser with Qt for WebAssembly,
#               built from Debian 13's source in a Debian 13 root kept in
#               ~/.cache (scripts/web): build-web/ZELVIK/ is the page, a
#               static folder any web server serves
# make web-test  that, and its tests in Chromium, Firefox ESR and WebKit (ctest -L web)
# make web-serve  serves build-web/ZELVIK/ on 127.0.0.1 (PORT, default 8080)
# make windows-e2e WINDOWS_BUILD=...  the game, its installer and its zip
#               of a Windows build made elsewhere, under this machine's Wine
# make builds, tests and runs with what is installed; only load-test installs
# something of itself (stress-ng, when it is missing). scripts/run and
# scripts/test install what is missing first; so do the opt-in targets deps
# (building and playing), package-deps and test-deps.
BUILD ?= build
JOBS ?= $(shell nproc)
# The builds are CMake's presets (CMakePresets.json): each target's below, or
# another given (CI's: PRESET=ci, UNIT_PRESET=ci-unit, WINDOWS_PRESET=ci-windows).
PRESET ?= tests
UNIT_PRESET ?= unit
WINDOWS_PRESET ?= windows
CMAKE_FLAGS ?=
# the labels of the tests make test runs (a ctest -L expression), all if empty
TEST_LABELS ?=

WINDOWS_BUILD ?= build-windows
WEB_BUILD ?= build-web
PORT ?= 8080

.PHONY: deps package-deps test-deps windows-deps game build run test unit load-test package bench screenshots \
	windows windows-test windows-e2e web web-test web-serve clean

deps:
	@bash scripts/install-deps

package-deps:
	@bash scripts/install-deps --package

test-deps:
	@bash scripts/install-deps --tests

windows-deps:
	@bash scripts/install-deps --windows

# the game alone: no test, benchmark or X test library is needed for it. The
# tests a build folder has stay configured; ctest builds them again before
# it runs any, so none runs an old program.
game:
	cmake --preset release -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target ZELVIK

# both tiers of tests, each of their tools required
build:
	cmake --preset $(PRESET) -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

run: game
	$(BUILD)/ZELVIK

# After ctest, the tests it skipped, each with the reason it printed: a
# skip is not a pass.
SKIPPED = grep -hE '^SKIP(: |   : )' Testing/Temporary/LastTest.log | sort -u | sed 's/^/skipped: /' || true

test: build
	cd $(BUILD) && { ctest --output-on-failure -j $(JOBS) $(if $(TEST_LABELS),-L '$(TEST_LABELS)'); \
	  status=$$?; $(SKIPPED); exit $$status; }

# the in-process suites alone need nothing but Qt (its test module included)
unit:
	cmake --preset $(UNIT_PRESET) -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && { ctest --output-on-failure -j $(JOBS) -L unit; status=$$?; $(SKIPPED); exit $$status; }

# the whole suite three times in a row beside a load on every core, the disk
# and the memory (scripts/load-test)
load-test: build
	bash scripts/load-test 3 "$(MAKE) test BUILD=$(BUILD) PRESET=$(PRESET) CMAKE_FLAGS='$(CMAKE_FLAGS)'"

# every benchmark, each figure beside its target (about three minutes)
bench: build
	bash scripts/bench $(BUILD)

screenshots: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 tests/screenshots $(CURDIR)/docs

# a Debian package in $(BUILD)/, for apt-get install ./$(BUILD)/zelvik_*.deb
package: game
	cmake --build $(BUILD) -j $(JOBS) --target docs
	cd $(BUILD) && cpack -G DEB

# A build folder made against another Qt for Windows (its configuration
# changed) is configured afresh.
windows:
	qt=$$(bash scripts/windows-qt -j $(JOBS)) && \
	  { grep -qs "^Qt6_DIR:PATH=$$qt/" $(WINDOWS_BUILD)/CMakeCache.txt || rm -rf $(WINDOWS_BUILD)/CMakeCache.txt $(WINDOWS_BUILD)/CMakeFiles; } && \
	  ZELVIK_WINDOWS_QT=$$qt cmake --preset $(WINDOWS_PRESET) -B $(WINDOWS_BUILD) $(CMAKE_FLAGS)
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)

# The Wine tests are run from a Linux build, which drives the game through
# its X server; it names the Windows build folder. Of the Linux build they
# need only their own driver, so the rest of it is neither built nor asked
# for (the fixture "built").
windows-test: windows
	cmake --preset $(PRESET) -B $(BUILD) -DZELVIK_WINDOWS_BUILD=$(abspath $(WINDOWS_BUILD)) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target e2e_wine
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -L windows -FS built

# The Wine tests of a Windows build made on another machine, taken as it
# stands (WINDOWS_BUILD): the game's folder, its installer and its zip. CI
# runs them under Debian 13's Wine on what Debian 12 built.
windows-e2e:
	cmake --preset $(PRESET) -B $(BUILD) -DZELVIK_WINDOWS_BUILD=$(WINDOWS_BUILD) -DZELVIK_WINDOWS_AS_BUILT=ON \
	  $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target e2e_wine
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -L windows -FS built

web:
	JOBS=$(JOBS) bash scripts/web build $(WEB_BUILD)

web-test:
	JOBS=$(JOBS) bash scripts/web test $(WEB_BUILD)

web-serve:
	@test -f $(WEB_BUILD)/ZELVIK/index.html || { echo "no page in $(WEB_BUILD)/ZELVIK: make web first"; exit 1; }
	bash scripts/web serve $(WEB_BUILD) $(PORT)

clean:
	rm -rf $(BUILD) $(WINDOWS_BUILD) $(WEB_BUILD)
