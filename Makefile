# The commands of the README: `make run`, `make check` and `make package`.
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
DIST_DIR := $(BUILD_DIR)/dist

.PHONY: deps configure build run demo check sanitize package clean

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
			-DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
			-DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined"; \
	fi
	cmake --build $(SANITIZE_DIR)
	cd $(SANITIZE_DIR) && $(SANITIZE_ENV):detect_leaks=1 ctest --output-on-failure -LE 'widgets|packaging'
	cd $(SANITIZE_DIR) && $(SANITIZE_ENV):detect_leaks=0 ctest --output-on-failure -L widgets

# A Debian package of the installation, in $(BUILD_DIR).
package: build
	cmake --build $(BUILD_DIR) --target package

clean:
	rm -rf $(BUILD_DIR)
