# The two commands of the README: `make run` and `make check`.
BUILD_DIR ?= build
DIST_DIR := $(BUILD_DIR)/dist

.PHONY: deps configure build run check clean

deps:
	./scripts/install-deps.sh

configure: deps
	@if [ ! -f $(BUILD_DIR)/build.ninja ]; then \
		cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo; \
	fi

build: configure
	cmake --build $(BUILD_DIR)

run: build
	$(DIST_DIR)/glucalog-cli --help

check: build
	cd $(BUILD_DIR) && ctest --output-on-failure

clean:
	rm -rf $(BUILD_DIR)
