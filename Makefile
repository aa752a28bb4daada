# Thin wrapper over the CMake presets. `make demo` and `make test` do all the set-up on a fresh
# Debian 12 machine (packages through apt-get, sudo when not root).
PRESET ?= default
BUILD := build/$(PRESET)

.PHONY: all setup build demo test bench clean

all: build

setup:
	./scripts/setup.sh

build: setup
	cmake --preset $(PRESET)
	cmake --build --preset $(PRESET)

demo: build
	./scripts/demo.sh $(BUILD)

test: build
	ctest --preset $(PRESET)

bench: build
	./scripts/bench.sh $(BUILD)

clean:
	rm -rf build
