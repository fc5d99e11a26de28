# make run      installs what building and playing need, builds and starts the game
# make test     installs that and what the tests need, builds and runs the whole test suite
# make package  builds the Debian package
# make bench    runs the benchmarks
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: deps package-deps test-deps game build run test package bench clean

deps:
	@bash scripts/install-deps

package-deps:
	@bash scripts/install-deps --package

test-deps:
	@bash scripts/install-deps --tests

# the game alone: no test, benchmark or X test library is needed for it
game: deps
	cmake -S . -B $(BUILD) -DBUILD_TESTING=OFF $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target ZELVIK

build: test-deps
	cmake -S . -B $(BUILD) -DBUILD_TESTING=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

run: game
	$(BUILD)/ZELVIK

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# every benchmark, each figure beside its target (about three minutes)
bench: build
	bash scripts/bench $(BUILD)

# a Debian package in $(BUILD)/, for apt-get install ./$(BUILD)/zelvik_*.deb
package: package-deps game
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD)
