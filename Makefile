# Two commands set everything up on a fresh Debian 12 machine (as root, or a
# user with sudo):   make run     make test
# Both install the missing Debian packages first.

JOBS    ?= $(shell nproc)
WERROR  := $(if $(CI),ON,OFF)
CMAKE   := cmake -G Ninja -DQUIVAREL_WERROR=$(WERROR)
# The fuzz step runs each target this many seconds.
FUZZ_SECONDS ?= 10

.PHONY: run build test test-asan test-tsan bench fuzz deps clean

deps:
	@bash scripts/deps.sh

build: deps
	$(CMAKE) -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUIVAREL_TESTS=OFF
	cmake --build build -j $(JOBS) --target quivarel

run: build
	./build/quivarel

test: test-asan test-tsan fuzz

test-asan: deps
	$(CMAKE) -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DQUIVAREL_SANITIZE=address
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ctest --output-on-failure -j $(JOBS)

test-tsan: deps
	$(CMAKE) -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DQUIVAREL_SANITIZE=thread
	cmake --build build-tsan -j $(JOBS) --target threaded_tests
	cd build-tsan && ctest --output-on-failure -j $(JOBS) -L threaded --no-tests=ignore

bench: deps
	$(CMAKE) -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQUIVAREL_TESTS=OFF -DQUIVAREL_BENCH=ON -DQUIVAREL_GUI=ON
	cmake --build build-bench -j $(JOBS) --target benchmarks
	@set -e; for b in build-bench/bench/bench_*; do [ -x "$$b" ] && "$$b"; done; true

fuzz: deps
	CC=clang CXX=clang++ $(CMAKE) -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUIVAREL_TESTS=OFF -DQUIVAREL_FUZZ=ON -DQUIVAREL_GUI=OFF -DQUIVAREL_SANITIZE=address
	cmake --build build-fuzz -j $(JOBS) --target fuzzers
	@bash scripts/run-fuzzers.sh build-fuzz/fuzz $(FUZZ_SECONDS)

clean:
	rm -rf build build-asan build-tsan build-bench build-fuzz
