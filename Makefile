# Two commands set everything up on a fresh Debian 12 machine (as root, or a
# user with sudo):   make run     make test
# Both install the missing Debian packages first.

JOBS    ?= $(shell nproc)
WERROR  := $(if $(CI),ON,OFF)
CMAKE   := cmake -G Ninja -DQUIVAREL_WERROR=$(WERROR)
# The fuzz step runs each target this many seconds.
FUZZ_SECONDS ?= 10

.PHONY: run build test test-asan test-tsan bench fuzz deps clean udev-rule

# The udev rule that keeps ModemManager off the USB devices; installed by
# `make run` where the machine allows it (udevadm present, rules folder
# writable), skipped with a note elsewhere.
UDEV_RULE := resources/99-quivarel-modemmanager.rules
UDEV_DIR  ?= /etc/udev/rules.d

deps:
	@bash scripts/deps.sh

build: deps
	$(CMAKE) -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUIVAREL_TESTS=OFF
	cmake --build build -j $(JOBS) --target quivarel

udev-rule:
	@if command -v udevadm >/dev/null 2>&1 && [ -d "$(UDEV_DIR)" ] && [ -w "$(UDEV_DIR)" ]; then \
	  if ! cmp -s $(UDEV_RULE) "$(UDEV_DIR)/$(notdir $(UDEV_RULE))"; then \
	    install -m 0644 $(UDEV_RULE) "$(UDEV_DIR)/" && echo "installed $(UDEV_DIR)/$(notdir $(UDEV_RULE))"; \
	    udevadm control --reload-rules >/dev/null 2>&1 || true; \
	  fi; \
	else \
	  echo "note: $(notdir $(UDEV_RULE)) not installed (needs udevadm and a writable $(UDEV_DIR))"; \
	fi

run: build
	-@$(MAKE) --no-print-directory udev-rule
	./build/quivarel

test: test-asan test-tsan fuzz

# The ASan tree also builds the benchmarks (without running them), so that a
# benchmark that no longer builds is caught by the tests.
test-asan: deps
	$(CMAKE) -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DQUIVAREL_SANITIZE=address -DQUIVAREL_BENCH=ON
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ctest --output-on-failure -j $(JOBS)

test-tsan: deps
	$(CMAKE) -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DQUIVAREL_SANITIZE=thread
	cmake --build build-tsan -j $(JOBS) --target threaded_tests
	cd build-tsan && ctest --output-on-failure -j $(JOBS) -L threaded --no-tests=ignore

bench: deps
	$(CMAKE) -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQUIVAREL_TESTS=OFF -DQUIVAREL_BENCH=ON -DQUIVAREL_GUI=ON
	cmake --build build-bench -j $(JOBS) --target benchmarks
	@bash scripts/run-benches.sh build-bench/bench

fuzz: deps
	CC=clang CXX=clang++ $(CMAKE) -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUIVAREL_TESTS=OFF -DQUIVAREL_FUZZ=ON -DQUIVAREL_GUI=OFF -DQUIVAREL_SANITIZE=address
	cmake --build build-fuzz -j $(JOBS) --target fuzzers
	@bash scripts/run-fuzzers.sh build-fuzz/fuzz $(FUZZ_SECONDS)

clean:
	rm -rf build build-asan build-tsan build-bench build-fuzz
