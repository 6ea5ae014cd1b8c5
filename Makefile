# The two commands of the README: `make run` and `make test`. Both install what is
# missing first (scripts/install-deps), then build the web UI and the native program.

NPROC   := $(shell nproc 2>/dev/null || echo 2)
# Tests at a time: the desktop tests each run an X server, a window manager and WebKit,
# and more than four at once time out on a machine of two cores that reports more.
TEST_JOBS ?= 4
BUILD   := build
ASAN    := build-asan
CMAKE_FLAGS ?=

.PHONY: run test deps ui native asan package test-native test-asan test-ui test-browser test-webdriver bench clean

run: native
	./$(BUILD)/app/quorvanel

# Every suite must run here: one that misses a piece it needs fails instead of skipping.
test: native asan
	QV_REQUIRE_ALL=1 $(MAKE) --no-print-directory test-native test-asan test-ui test-browser test-webdriver

deps:
	scripts/install-deps

ui: deps
	cd ui && npm run --silent build

native: ui
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(NPROC)

# The code that does not link GTK or WebKit, with AddressSanitizer and
# UndefinedBehaviorSanitizer, built by clang so the libFuzzer targets build too.
asan: ui
	CC=clang CXX=clang++ cmake -S . -B $(ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DQV_SANITIZE=ON -DQV_DESKTOP=OFF $(CMAKE_FLAGS)
	cmake --build $(ASAN) -j $(NPROC)

# The Debian package of the desktop program, in $(BUILD)/package/.
package: native
	cmake --build $(BUILD) --target package

test-native:
	ctest --test-dir $(BUILD) -j $(TEST_JOBS) --output-on-failure

test-asan:
	ctest --test-dir $(ASAN) -j $(TEST_JOBS) --output-on-failure

test-ui:
	cd ui && npx vitest run

test-browser:
	scripts/test-browser $(BUILD)

# The real program in WebKitGTK driven through WebKitWebDriver (ui/engine/*.walk.ts).
test-webdriver:
	scripts/test-webdriver $(BUILD)

bench: native
	cmake --build $(BUILD) --target benchmarks -j $(NPROC)
	bench/run $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN) dist
