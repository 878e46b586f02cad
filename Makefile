# Front door of the build. See README.md.
JOBS ?= $(shell nproc)
CMAKE ?= cmake
CTEST ?= ctest

.PHONY: all bootstrap demo linux test test-linux test-windows windows bench bench-windows fuzz clean

all: linux windows

bootstrap:
	@bash scripts/bootstrap.sh

build/%/CMakeCache.txt:
	$(CMAKE) --preset $* >/dev/null

linux: bootstrap build/linux/CMakeCache.txt
	$(CMAKE) --build build/linux -j $(JOBS)

windows: bootstrap build/windows/CMakeCache.txt
	$(CMAKE) --build build/windows -j $(JOBS) --target morvane hostsim $(if $(wildcard tools/dibalcom-sim/*.cpp),dibalcom-sim)

demo: linux
	@bash scripts/demo.sh

test: test-linux test-windows

test-linux: bootstrap build/linux-test/CMakeCache.txt
	$(CMAKE) --build build/linux-test -j $(JOBS)
	$(CTEST) --test-dir build/linux-test -j $(JOBS) --output-on-failure

test-windows: bootstrap build/windows/CMakeCache.txt
	$(CMAKE) --build build/windows -j $(JOBS)
	bash scripts/check-dll.sh out/windows/morvane.dll
	$(CTEST) --test-dir build/windows -j $(JOBS) --output-on-failure

bench: bootstrap build/bench/CMakeCache.txt
	$(CMAKE) --build build/bench -j $(JOBS)
	@bash bench/run.sh

bench-windows: windows
	@bash bench/run.sh --windows

fuzz: bootstrap
	@bash fuzz/run.sh

clean:
	rm -rf build out
