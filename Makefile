# Top-level driver: `make test` sets up a fresh Debian machine, builds and runs every test.
# What the programs build with, and what only the tests, the peers and the fuzzing need.
BUILD_PACKAGES := cmake g++ make libgtest-dev libgmock-dev libbenchmark-dev libncurses-dev libasound2-dev \
                  libtelnet-dev zlib1g-dev
TEST_PACKAGES := tmux telnet strace lrzsz clang libclang-rt-14-dev
# Node.js may come from another package source that bundles npm; only a missing one is installed.
NODE_PACKAGES := nodejs npm
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
# Programs of other authors the tests read our files with, unpacked here (not installed).
PEERS ?= .peers

.PHONY: all install-packages build-deps deps peers test asan fuzz bench demo-build demo demo-listen clean

all: $(BUILD)/Makefile
	cmake --build $(BUILD) -j$(JOBS)

# Installs the missing ones of PACKAGES (as root; otherwise says how).
install-packages:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$(WITH_NODE)" ]; then command -v node >/dev/null && command -v npm >/dev/null || missing="$$missing $(NODE_PACKAGES)"; fi; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q $$missing; \
	  else \
	    echo "Missing packages. Install them with:"; \
	    echo "  sudo apt-get install -y$$missing"; exit 1; \
	  fi; \
	fi

build-deps:
	@$(MAKE) --no-print-directory install-packages PACKAGES="$(BUILD_PACKAGES)"

deps:
	@$(MAKE) --no-print-directory install-packages PACKAGES="$(BUILD_PACKAGES) $(TEST_PACKAGES)" WITH_NODE=1
	@$(MAKE) --no-print-directory peers
	@if [ -f tests/term/xterm/package.json ] && [ ! -d tests/term/xterm/node_modules ]; then \
	  cd tests/term/xterm && npm install --no-audit --no-fund --silent; \
	fi

# jamnntpd reads JAM bases right only in its i386 build (the amd64 one misreads the index). The
# JAM reader test says it is skipped where i386 packages cannot be had.
peers:
	@if [ ! -x $(PEERS)/jamnntpd/usr/sbin/jamnntpd ]; then \
	  if [ "$$(id -u)" = 0 ] && dpkg --add-architecture i386 && apt-get update -q && \
	     DEBIAN_FRONTEND=noninteractive apt-get install -y -q libc6:i386 && \
	     mkdir -p $(PEERS) && cd $(PEERS) && apt-get download -q jamnntpd:i386 && \
	     dpkg-deb -x jamnntpd_*_i386.deb jamnntpd && rm -f jamnntpd_*_i386.deb; then :; \
	  else echo "jamnntpd (i386) could not be unpacked into $(PEERS): the JAM reader tests will be skipped"; fi; \
	fi

$(BUILD)/Makefile:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

test: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j$(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DVELUNA_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j$(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j$(JOBS)

# The fuzz targets of fuzz/, built with clang, libFuzzer and the sanitizers, each run for
# FUZZ_SECONDS seconds; fails on any crash, leak, sanitizer report or hang.
fuzz: deps
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELUNA_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j$(JOBS)
	FUZZ_BUILD=$(FUZZ_BUILD) FUZZ_SECONDS=$(FUZZ_SECONDS) sh scripts/fuzz.sh

# One table of every bench program's figures; each program's own report goes to build/bench/.
bench: deps all
	@mkdir -p $(BUILD)/bench
	@for b in $(BUILD)/bin/*_bench; do \
	  echo "running $$b" >&2; \
	  $$b 2>$(BUILD)/bench/$${b##*/}.log || echo "$$b failed: see $(BUILD)/bench/$${b##*/}.log" >&2; \
	done | sh scripts/bench-table

# The demo's programs, built quietly: the output of the set-up and the build goes to a log file,
# and only when one fails do its errors come to the terminal.
DEMO_LOG = $(BUILD)/demo-build.log
demo-build:
	@mkdir -p $(BUILD)
	@echo "Building veluna; the build's output goes to $(DEMO_LOG)"
	@{ $(MAKE) --no-print-directory build-deps && \
	   cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo && \
	   cmake --build $(BUILD) -j$(JOBS) --target veluna veluna-mkbbs tuneplay; } >$(DEMO_LOG) 2>&1 || \
	 { grep -E -A3 ': (fatal )?error|CMake Error|Missing packages' $(DEMO_LOG) | head -n 60; \
	   echo "The build failed; all of its output is in $(DEMO_LOG)"; exit 1; }

demo: demo-build
	@BUILD=$(BUILD) sh scripts/demo.sh

demo-listen: demo-build
	@BUILD=$(BUILD) sh scripts/demo.sh --listen

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
