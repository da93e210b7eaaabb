# The two entry points: `make run` builds what the program needs (the program, its help and its
# translations) and starts it; `make test` builds the rest (the tests and benchmarks) and runs
# every test.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=

.PHONY: deps configure program build run test test-unit test-asan bench clean

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS) > /dev/null

# The program alone: its help folder and its compiled translations are built with it.
program: configure
	@cmake --build $(BUILD) -j $(JOBS) --target kalvoro

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: program
	$(BUILD)/src/app/kalvoro

# The whole suite in the normal build, then the unit tests again under AddressSanitizer and UBSan.
test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --timeout 300
	@$(MAKE) --no-print-directory test-asan

test-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKALVORO_SANITIZE=ON $(CMAKE_ARGS) > /dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) --timeout 600 -L unit

bench: build
	@echo "Benchmarks: see bench/README.md"

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
