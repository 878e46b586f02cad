# Front door of the build. See README.md.
JOBS ?= $(shell nproc)
# The end-to-end pass: its waiting cases (tests/e2e/waits.cmake) each hold a
# slot while they mostly sleep in the driver's real waits, so it has that
# many slots more than the others.
E2E_JOBS ?= $(shell echo $$(( $(JOBS) + 9 )))
CMAKE ?= cmake
CTEST ?= ctest
CONFIGURE := configure-linux configure-windows configure-linux-test configure-bench
PURPOSES := linux test package windows windows-test bench fuzz

.PHONY: $(CONFIGURE) $(addprefix bootstrap-,$(PURPOSES)) all bootstrap demo linux test test-linux \
	test-windows test-package test-package-windows test-dist test-e2e-linux test-e2e-windows \
	test-beside windows dist bench bench-windows \
	fuzz clean

all: linux windows

# Each target asks for the tools of its own purpose only (scripts/bootstrap.sh).
bootstrap:
	@bash scripts/bootstrap.sh all
$(addprefix bootstrap-,$(PURPOSES)): bootstrap-%:
	@bash scripts/bootstrap.sh $*

# Configured on every run (a second or two): a build folder configured before a
# tool or test program existed would not know its target otherwise.
# WERROR=ON makes warnings errors in the folders configured (make test sets
# it); left empty, a folder keeps what it was configured with.
$(CONFIGURE): configure-%:
	$(CMAKE) --preset $* $(if $(WERROR),-DMORVANE_WERROR=$(WERROR)) >/dev/null

linux: bootstrap-linux configure-linux
	bash scripts/check-layers.sh
	$(CMAKE) --build build/linux -j $(JOBS)

windows: bootstrap-windows configure-windows
	$(CMAKE) --build build/windows -j $(JOBS) --target morvane hostsim $(if $(wildcard tools/dibalcom-sim/*.cpp),dibalcom-sim)
	bash scripts/check-dll.sh out/windows/morvane.dll
	bash scripts/check-dll.sh --program out/windows/hostsim.exe
	bash scripts/check-dll.sh --program out/windows/dibalcom-sim.exe

dist: windows
	@bash scripts/dist.sh

demo: linux
	@bash scripts/demo.sh

# The end-to-end passes of both builds mostly sleep in the driver's real
# waits: in make test they run once both builds are there, beside each other
# and beside the package check (test-beside), each with its output kept
# together; test-linux and test-windows alone run their own at their end.
test: test-linux test-windows test-beside test-package-windows test-dist
test test-linux test-windows test-beside test-dist: WERROR = ON
test: E2E_LATER = 1

E2E_LINUX = $(CTEST) --test-dir build/linux-test -j $(E2E_JOBS) -L e2e --output-on-failure
E2E_WINDOWS = $(CTEST) --test-dir build/windows -j $(E2E_JOBS) -L e2e --output-on-failure

test-linux: bootstrap-test configure-linux-test
	bash scripts/check-layers.sh
	bash tests/scripts/check_layers_test.sh
	$(CMAKE) --build build/linux-test -j $(JOBS)
	$(CTEST) --test-dir build/linux-test -j $(JOBS) -LE e2e --output-on-failure
	@# A parameterised test names its case, never by its number.
	@! $(CTEST) --test-dir build/linux-test -N | grep -E ' Test +#[0-9]+: .*/[0-9]+$$'
	$(if $(E2E_LATER),,$(E2E_LINUX))

test-windows: bootstrap-windows-test configure-windows
	$(CMAKE) --build build/windows -j $(JOBS)
	bash scripts/check-dll.sh out/windows/morvane.dll
	bash scripts/check-dll.sh --program out/windows/hostsim.exe
	bash scripts/check-dll.sh --program out/windows/dibalcom-sim.exe
	bash tests/scripts/check_dll_test.sh
	$(CTEST) --test-dir build/windows -j $(JOBS) -LE e2e --output-on-failure
	$(if $(E2E_LATER),,$(E2E_WINDOWS))

# The end-to-end passes of the builds test-linux and test-windows made.
test-e2e-linux:
	$(E2E_LINUX)
test-e2e-windows:
	$(E2E_WINDOWS)
test-beside:
	$(MAKE) --no-print-directory -j3 -O JOBS=$(JOBS) WERROR=$(WERROR) test-e2e-linux \
	  test-e2e-windows test-package

# The example driver, copied outside the tree, built in a fresh shell from an
# installed copy of the framework package alone and run through that copy's
# hostsim (for Windows under its Wine runner, after its DLL check), with the
# small programs of tests/package (scripts/check-package.sh).
test-package: bootstrap-package configure-linux
	JOBS=$(JOBS) bash scripts/check-package.sh linux

test-package-windows: bootstrap-windows-test configure-windows
	JOBS=$(JOBS) bash scripts/check-package.sh windows

# The release: make dist twice gives the same zip, and the installation
# guide in it works when followed as written, in a fresh Wine prefix.
test-dist: bootstrap-windows-test dist
	bash tests/scripts/dist_test.sh

bench: bootstrap-bench configure-bench
	$(CMAKE) --build build/bench -j $(JOBS)
	@bash bench/run.sh

bench-windows: bootstrap-bench bootstrap-windows-test windows
	$(CMAKE) --build build/windows -j $(JOBS) --target morvane_floor
	@bash bench/run.sh --windows

fuzz: bootstrap-fuzz
	@bash fuzz/run.sh

clean:
	rm -rf build out
