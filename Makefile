# Entry points: `make run` starts the desktop app, `make test` runs every suite.
BUILD_DIR := build/cmake
JOBS ?= $(shell nproc)

.PHONY: setup front build run serve test bench sanitize lint clean package

setup:
	@bash scripts/setup.sh

front: setup
	@npx vite build --logLevel warn

build: front
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@bash scripts/run.sh

serve: build
	@build/bin/orvella-server --host 127.0.0.1 --port 8000 --dev --web-root build/front

test: build
	@bash scripts/test.sh

bench: build
	@bash scripts/bench.sh

# The service's C++ tests under AddressSanitizer and UndefinedBehaviorSanitizer, in a build of
# their own (build/sanitize; not part of `make test`).
sanitize: setup
	@bash scripts/sanitize.sh

# The Debian package and its -dbgsym package, in build/package/.
package: front
	@bash scripts/package.sh

lint: setup
	@bash scripts/check-code.sh

clean:
	rm -rf build
