# The commands of the README: `make run`, `make check` and `make package`.
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
TSAN_DIR ?= build-tsan
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_LIMIT ?= -max_total_time=$(FUZZ_SECONDS)
DIST_DIR := $(BUILD_DIR)/dist
# ON fails the build on a warning in the project's own code, as CI does.
GLUCALOG_WERROR ?= OFF

# $(call configure-in,FOLDER,CMAKE ARGUMENTS[,ENVIRONMENT]) configures FOLDER
# when it has no build yet or was configured with other arguments, which it
# keeps in .configure-args: a changed flag reaches a folder built before.
configure-in = @args='$(2)'; \
	if [ ! -f $(1)/build.ninja ] || [ "$$(cat $(1)/.configure-args 2>/dev/null)" != "$$args" ]; then \
		$(3) cmake -S . -B $(1) -G Ninja $(2) && printf '%s' "$$args" > $(1)/.configure-args; \
	fi

.PHONY: deps deps-tests configure build run demo check sanitize sanitize-tsan fuzz package clean

deps:
	./scripts/install-deps.sh

# The tests' own servers too (see the script).
deps-tests:
	./scripts/install-deps.sh --tests

configure: deps
	$(call configure-in,$(BUILD_DIR),-DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLUCALOG_WERROR=$(GLUCALOG_WERROR))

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

check: build deps-tests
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
# Then the tests of the code that runs on threads of its own (sanitize-tsan).
SANITIZERS := address,undefined
SANITIZE_FLAGS := -O1 -g -fno-omit-frame-pointer -fsanitize=$(SANITIZERS) -fno-sanitize-recover=undefined
SANITIZE_ENV := UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	ASAN_OPTIONS=abort_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1

sanitize: deps-tests
	$(call configure-in,$(SANITIZE_DIR),-DCMAKE_BUILD_TYPE=Debug \
		-DGLUCALOG_WERROR=$(GLUCALOG_WERROR) -DCMAKE_C_FLAGS="$(SANITIZE_FLAGS)" -DCMAKE_CXX_FLAGS="$(SANITIZE_FLAGS)" \
		-DCMAKE_EXE_LINKER_FLAGS="-fsanitize=$(SANITIZERS)" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=$(SANITIZERS)",CC=clang CXX=clang++)
	cmake --build $(SANITIZE_DIR)
	cd $(SANITIZE_DIR) && $(SANITIZE_ENV):detect_leaks=1 ctest --output-on-failure -LE 'widgets|packaging'
	cd $(SANITIZE_DIR) && $(SANITIZE_ENV):detect_leaks=0 ctest --output-on-failure -L widgets
	$(MAKE) sanitize-tsan

# The picture export draws pages on worker threads and the sending screen logs
# in and uploads on one: their tests in a ThreadSanitizer build of its own
# (the export and sending screen tests, the command-line export, the FTP
# upload tests). Reports that lie wholly inside Qt are suppressed in
# tests/tsan.supp, each with its reason.
# The build runs the picture generator and the test listings under
# ThreadSanitizer too: they are no part of this check, so it does not report there.
TSAN_FLAGS := -O1 -g -fno-omit-frame-pointer -fsanitize=thread
TSAN_TESTS := ^(ReportExport|ReportSend|ReportDrawing|FtpUploadTest)\.
TSAN_ENV := TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$(CURDIR)/tests/tsan.supp"

sanitize-tsan: deps-tests
	$(call configure-in,$(TSAN_DIR),-DCMAKE_BUILD_TYPE=Debug \
		-DGLUCALOG_WERROR=$(GLUCALOG_WERROR) -DCMAKE_C_FLAGS="$(TSAN_FLAGS)" -DCMAKE_CXX_FLAGS="$(TSAN_FLAGS)" \
		-DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread",CC=clang CXX=clang++)
	TSAN_OPTIONS=report_bugs=0 cmake --build $(TSAN_DIR) --target core_tests gui_tests glucalog-cli
	cd $(TSAN_DIR) && $(TSAN_ENV) ctest --output-on-failure -R '$(TSAN_TESTS)'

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
	$(call configure-in,$(FUZZ_DIR),-DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DGLUCALOG_LIBFUZZER=ON -DCMAKE_C_FLAGS="$(FUZZ_FLAGS)" -DCMAKE_CXX_FLAGS="$(FUZZ_FLAGS)" \
		-DCMAKE_EXE_LINKER_FLAGS="-fsanitize=$(FUZZ_SANITIZERS)",CC=clang CXX=clang++)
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
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(TSAN_DIR) $(FUZZ_DIR)
