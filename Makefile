# The commands of the README: `make run`, `make check` and `make package`.
BUILD_DIR ?= build
DIST_DIR := $(BUILD_DIR)/dist

.PHONY: deps configure build run demo check package clean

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

# A Debian package of the installation, in $(BUILD_DIR).
package: build
	cmake --build $(BUILD_DIR) --target package

clean:
	rm -rf $(BUILD_DIR)
