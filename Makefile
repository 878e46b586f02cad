# Front door of the build. See README.md.
JOBS ?= $(shell nproc)
CMAKE ?= cmake
CTEST ?= ctest
CONFIGURE := configure-linux configure-windows configure-linux-test configure-bench

.PHONY: $(CONFIGURE) all bootstrap demo linux test test-linux test-windows windows bench bench-windows fuzz clean

all: linux windows

bootstrap:
	@bash scripts/bootstrap.sh

# Configured on every run (a second or two): a build folder configured before a
# tool or test program existed would not know its target otherwise.
$(CONFIGURE): configure-%:
	$(CMAKE) --preset $* >/dev/null

linux: bootstrap configure-linux
	$(CMAKE) --build build/linux -j $(JOBS)

windows: bootstrap configure-windows
	$(CMAKE) --build build/windows -j $(JOBS) --target morvane hostsim $(if $(wildcard tools/dibalcom-sim/*.cpp),dibalcom-sim)

demo: linux
	@bash scripts/demo.sh

test: test-linux test-windows

test-linux: bootstrap configure-linux-test
	bash scripts/check-layers.sh
	bash tests/scripts/check_layers_test.sh
	$(CMAKE) --build build/linux-test -j $(JOBS)
	$(CTEST) --test-dir build/linux-test -j $(JOBS) --output-on-failure

test-windows: bootstrap configure-windows
	$(CMAKE) --build build/windows -j $(JOBS)
	bash scripts/check-dll.sh out/windows/morvane.dll
	$(CTEST) --test-dir build/windows -j $(JOBS) --output-on-failure

bench: bootstrap configure-bench
	$(CMAKE) --build build/bench -j $(JOBS)
	@bash bench/run.sh

bench-windows: windows
	@bash bench/run.sh --windows

fuzz: bootstrap
	@bash fuzz/run.sh

clean:
	rm -rf build out
