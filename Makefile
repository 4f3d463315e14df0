# The commands of the README: `make run`, `make check` and `make package`.
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_LIMIT ?= -max_total_time=$(FUZZ_SECONDS)
DIST_DIR := $(BUILD_DIR)/dist

.PHONY: deps configure build run demo check sanitize fuzz package clean

deps:
	./scripts/install-deps.sh

configure: deps
	@if [ ! -f $(BUILD_DIR)/build.ninja ]; then \
		cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo; \
	fi

build: configure
	cmake --build $(BUILD_DIR)

run: build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
		echo "No display: start 'make run' from a desktop session (or 'ssh -X')."; \
		echo "To try it on a virtual screen: xvfb-run -a -s '-screen 0 1280x1024x24' make run"; \
		exit 1; \
	fi
	"$(DIST_DIR)/Orvex VEV"

demo: build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
		echo "No display: start 'make demo' from a desktop session (or 'ssh -X')."; \
		echo "To try it on a virtual screen: xvfb-run -a -s '-screen 0 1280x1024x24' make demo"; \
		exit 1; \
	fi
	./scripts/demo.sh "$(DIST_DIR)"

check: build
	cd $(BUILD_DIR) && ctest --output-on-failure

# The download tests five rounds over under stress-ng, every core busy twice over.
.PHONY: check-loaded
check-loaded: build
	./scripts/check-loaded.sh $(BUILD_DIR)

# The tests again in an AddressSanitizer + UndefinedBehaviorSanitizer build of
# its own: any report fails the run. Leak checking stays on for the core and
# CLI tests; the widget tests run without it, since Qt's platform plugins and
# font caches keep allocations to the end that it would report as leaks. The
# package checks are left to `make check`: they test packaging, not memory.
SANITIZE_FLAGS := -O1 -g -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=undefined
SANITIZE_ENV := UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	ASAN_OPTIONS=abort_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1

sanitize: deps
	@if [ ! -f $(SANITIZE_DIR)/build.ninja ]; then \
		CC=clang CXX=clang++ cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
			-DCMAKE_C_FLAGS="$(SANITIZE_FLAGS)" -DCMAKE_CXX_FLAGS="$(SANITIZE_FLAGS)" \
			-DCMAKE_EXE_LINKER_FLAGS="-fsanitize=$(FUZZ_SANITIZERS)" \
			-DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined"; \
	fi
	cmake --build $(SANITIZE_DIR)
	cd $(SANITIZE_DIR) && $(SANITIZE_ENV):detect_leaks=1 ctest --output-on-failure -LE 'widgets|packaging'
	cd $(SANITIZE_DIR) && $(SANITIZE_ENV):detect_leaks=0 ctest --output-on-failure -L widgets

# Each fuzz target for FUZZ_SECONDS seconds, one after another, in a clang
# build of its own with libFuzzer and FUZZ_SANITIZERS (ASan and UBSan unless
# told otherwise; `FUZZ_SANITIZERS=undefined FUZZ_DIR=build-fuzz-ubsan` runs
# many times faster, for the long campaigns). FUZZ_TARGETS picks targets, and
# FUZZ_LIMIT=-runs=N runs each for N inputs instead of FUZZ_SECONDS. Inputs that reach new code
# are merged into the target's corpus in tests/fuzz/corpus (commit them); an
# input that crashes or breaks an invariant lands in tests/fuzz/crashes, which
# `make check` replays from then on. Inputs stay within 1 KiB: longer ones
# reach no new code and only slow each run.
FUZZ_SANITIZERS ?= address,undefined
FUZZ_EXTRA_FLAGS ?=
FUZZ_FLAGS := -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,$(FUZZ_SANITIZERS) -fno-sanitize-recover=undefined $(FUZZ_EXTRA_FLAGS)
FUZZ_TARGETS ?= meter_session reading_file ini_file text_table patient_file settings

fuzz: deps
	@command -v clang++ >/dev/null || { echo "make fuzz needs clang (scripts/install-deps.sh)"; exit 1; }
	@if [ ! -f $(FUZZ_DIR)/build.ninja ]; then \
		CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
			-DGLUCALOG_LIBFUZZER=ON -DCMAKE_C_FLAGS="$(FUZZ_FLAGS)" -DCMAKE_CXX_FLAGS="$(FUZZ_FLAGS)" \
			-DCMAKE_EXE_LINKER_FLAGS="-fsanitize=$(FUZZ_SANITIZERS)"; \
	fi
	cmake --build $(FUZZ_DIR) --target glucalog_core $(addprefix fuzz_,$(FUZZ_TARGETS))
	@failed=""; for t in $(FUZZ_TARGETS); do \
		new=$(FUZZ_DIR)/new-inputs/$$t; crashes=tests/fuzz/crashes/$$t; log=$(FUZZ_DIR)/fuzz_$$t.log; \
		rm -rf $$new; mkdir -p $$new $$crashes; \
		$(FUZZ_DIR)/fuzz/fuzz_$$t $(FUZZ_LIMIT) -max_len=1024 -timeout=10 -print_final_stats=1 \
			-artifact_prefix=$$crashes/ $$new tests/fuzz/corpus/$$t >$$log 2>&1 || failed="$$failed $$t"; \
		$(FUZZ_DIR)/fuzz/fuzz_$$t -merge=1 tests/fuzz/corpus/$$t $$new >>$$log 2>&1; \
		runs=$$(sed -n 's/^stat::number_of_executed_units: *//p' $$log | tail -1); \
		secs=$$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' $$log | tail -1); \
		echo "fuzz_$$t: $${runs:-?} executions in $${secs:-?} s, corpus $$(ls tests/fuzz/corpus/$$t | wc -l) files, log $$log"; \
	done; \
	if [ -n "$$failed" ]; then echo "Findings (inputs in tests/fuzz/crashes):$$failed"; exit 1; fi

# A Debian package of the installation, in $(BUILD_DIR).
package: build
	cmake --build $(BUILD_DIR) --target package

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(FUZZ_DIR)
