# Thin wrapper over the CMake presets. `make demo` and `make test` do all the set-up on a fresh
# Debian 12 machine (packages through apt-get, sudo when not root; without sudo a line names what
# to install as root).
PRESET ?= default
BUILD := build/$(PRESET)

.PHONY: all setup build demo test bench clean setup-reliability asan-test fuzz lint format-check
.PHONY: setup-windows windows windows-test server setup-package package setup-package-test
.PHONY: package-test package-reproducible setup-container-test systemd-container-test
.PHONY: windows-package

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

# The unattended program alone, as on a server without Qt, GoogleTest or Google Benchmark (it
# needs only cmake, ninja-build and g++): the preset refuses those three packages, so this also
# checks that nothing else asks for them.
server:
	./scripts/setup.sh --only cmake ninja-build g++ make
	cmake --preset server
	cmake --build --preset server

# The sanitizer build, the fuzzers and the linters need clang 14 and its tools.
RELIABILITY_PACKAGES := clang-14 libclang-rt-14-dev llvm-14 clang-tidy-14 cppcheck time
FUZZ_SECONDS ?= 60

setup-reliability:
	./scripts/setup.sh $(RELIABILITY_PACKAGES)

asan-test: setup-reliability
	./scripts/asan-test.sh

fuzz: setup-reliability
	./scripts/fuzz.sh $(FUZZ_SECONDS)

# Both builds' compile commands: the Windows one brings the Windows-only sources and branches.
lint: setup-reliability build windows
	./scripts/lint.sh $(BUILD) build/windows

# Every C++ file as the committed .clang-format lays it out; names those that differ.
format-check:
	./scripts/setup.sh clang-format-14
	./scripts/format-check.sh

# The 64-bit Windows program, cross-built with MinGW-w64 into build/windows; its tests, the
# profile cross-check and a byte-for-byte comparison with the Linux build run under Wine.
setup-windows:
	./scripts/windows-setup.sh

windows: setup-windows
	cmake --preset windows
	cmake --build --preset windows

windows-test: windows build
	./scripts/windows-test.sh build/windows $(BUILD)

# The Debian packages velomire (the program, without Qt) and velomire-window (the setup window),
# with their -dbgsym packages, built by dpkg-buildpackage from debian/ in a copy of the tree
# under build/package/ (any account; the test suite runs in the build). package-test checks them
# (lintian, hardening-check, the units' sandbox, the AppStream and desktop files), installs them
# on this machine with apt, runs them, purges them and checks that nothing is left (root).
# package-reproducible builds them again from a copy elsewhere and compares them byte for byte.
PACKAGE_PACKAGES := dpkg-dev debhelper
PACKAGE_TEST_PACKAGES := lintian devscripts mandoc systemd appstream desktop-file-utils

setup-package:
	./scripts/setup.sh $(PACKAGE_PACKAGES)

package: setup-package
	./scripts/package.sh build/package

setup-package-test:
	./scripts/setup.sh --only $(PACKAGE_TEST_PACKAGES)

package-test: package setup-package-test
	./scripts/package-test.sh build/package

package-reproducible: package
	./scripts/package-reproducible.sh build/package

# The systemd units in a booted Debian 12 container (debootstrap, systemd-nspawn; root).
CONTAINER_TEST_PACKAGES := debootstrap systemd-container

setup-container-test:
	./scripts/setup.sh --only $(CONTAINER_TEST_PACKAGES)

systemd-container-test: package setup-container-test
	./scripts/systemd-container-test.sh build/package

# The portable folder for Windows sysops as build/windows/velomire-VERSION-windows.zip, and a check
# of what it holds.
windows-package: windows
	cd build/windows && cpack
	./scripts/windows-package-test.sh build/windows

clean:
	rm -rf build
