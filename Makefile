# Thin front door over CMake. `make run` and `make test` install what is missing,
# build, and then start the program or run every test.
#   make test SANITIZE=1   the whole suite under AddressSanitizer and UBSan (out/sanitize)
#   make fuzz              the libFuzzer targets with clang (out/fuzz)
#   make bench             build the benchmark programs (they run by hand from out/default/bin)

JOBS ?= $(shell nproc)
ifeq ($(SANITIZE),1)
BUILD_DIR ?= out/sanitize
CMAKE_FLAGS += -DTARNWICK_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
else
BUILD_DIR ?= out/default
endif

export ASAN_OPTIONS ?= detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS ?= print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS ?= suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0

.PHONY: setup configure build run test bench fuzz clean

setup:
	@bash scripts/setup.sh

configure: setup
	@cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS) > /dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@if [ -x $(BUILD_DIR)/bin/tarnwick ]; then exec $(BUILD_DIR)/bin/tarnwick $(ARGS); \
	 else echo "The program is not built yet: the libraries and tests are."; fi

test: build
	@QT_QPA_PLATFORM=offscreen ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS) --timeout 600

bench: build

fuzz:
	@WITH_FUZZ=1 bash scripts/setup.sh
	@cmake -S . -B out/fuzz -G Ninja -DTARNWICK_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ > /dev/null
	@cmake --build out/fuzz -j $(JOBS)
	@echo "Fuzz targets are in out/fuzz/bin; run one as: out/fuzz/bin/<target> -max_total_time=600 <corpus folder>"

clean:
	rm -rf out
