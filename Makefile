# Entry points of the project. Every target installs what is missing first.
#   make test      build everything and run every test
#   make demo      build the programs, then run the tool chain on the examples
#   make sanitize  the whole test suite in an ASan+UBSan build
#   make tsan      the concurrency tests in a ThreadSanitizer build
#   make bench     build and run the benchmarks
#   make fuzz      run every fuzz target for FUZZ_SECONDS (default 60) each
#   make memcheck  the runner's end-to-end tests under valgrind memcheck
#   make install   build the programs, then install them and their libraries under PREFIX
BUILD      ?= build
SAN_BUILD  ?= build-sanitize
TSAN_BUILD ?= build-tsan
FUZZ_BUILD ?= build-fuzz
MEMCHECK_BUILD ?= build-memcheck
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_ARGS ?=
PREFIX     ?= /usr/local

.PHONY: all deps configure build programs test demo sanitize tsan bench fuzz memcheck install clean

all: build

deps:
	@bash scripts/install-deps.sh

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)

# CMAKE_ARGS given to a build folder that exists already are applied too.
configure: deps $(BUILD)/CMakeCache.txt
ifneq ($(strip $(CMAKE_ARGS)),)
	cmake -S . -B $(BUILD) $(CMAKE_ARGS) > /dev/null
endif

build: configure
	cmake --build $(BUILD) -j $(JOBS) -- --no-print-directory

# The programs and the libraries they load, without the tests and
# benchmarks.
programs: configure
	cmake --build $(BUILD) -j $(JOBS) --target slu_programs -- --no-print-directory

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

demo: programs
	bash scripts/demo.sh $(BUILD)

sanitize: deps
	cmake -S . -B $(SAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DSLU_SANITIZE=ON $(CMAKE_ARGS)
	cmake --build $(SAN_BUILD) -j $(JOBS) -- --no-print-directory
	cd $(SAN_BUILD) && ctest --output-on-failure -j $(JOBS)

# Only the tests labelled concurrency (threads, processes side by side), and
# only what they run is built.
tsan: deps
	cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSLU_TSAN=ON $(CMAKE_ARGS)
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target concurrency_tests -- --no-print-directory
	cd $(TSAN_BUILD) && TSAN_OPTIONS=halt_on_error=1 ctest -L concurrency --output-on-failure -j $(JOBS)

bench: build
	bash scripts/bench.sh $(BUILD)

fuzz: deps
	bash scripts/fuzz.sh $(FUZZ_BUILD)

memcheck: deps
	bash scripts/memcheck.sh $(MEMCHECK_BUILD)

install: programs
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD) $(MEMCHECK_BUILD)
