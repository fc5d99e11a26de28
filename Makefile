# make run   installs what is missing, builds and starts the game
# make test  installs what is missing, builds and runs the whole test suite
# make package  builds the Debian package
# make bench    runs the benchmarks
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: deps build run test package bench clean

deps:
	@bash scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/ZELVIK

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# every benchmark, each figure beside its target (about three minutes)
bench: build
	bash scripts/bench $(BUILD)

# a Debian package in $(BUILD)/, for apt-get install ./$(BUILD)/zelvik_*.deb
package: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD)
