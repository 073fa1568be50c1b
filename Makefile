# make run   builds and starts the tool (with the simulated device)
# make test  builds and runs every test: normal, ASan+UBSan and TSan builds,
#            and every fuzz target (clang) for FUZZ_RUNS executions from a
#            fixed seed
# make bench builds and runs the benchmarks
# make fuzz  builds the libFuzzer targets with clang and runs each for
#            FUZZ_SECONDS (30; e.g. make fuzz FUZZ_SECONDS=600)

PACKAGES := cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev \
            libbenchmark-dev qt6-base-dev qt6-svg-dev libqcustomplot-dev fonts-wqy-microhei xvfb xauth \
            qemu-system-x86 busybox-static kmod cpio xz-utils \
            desktop-file-utils dpkg-dev file clang-format udev libudev-dev groff-base \
            clang libclang-rt-14-dev libhidapi-dev valgrind strace \
            qt6-translations-l10n
FUZZ_SECONDS ?= 30
FUZZ_RUNS ?= 200000
JOBS ?= $(shell nproc)


.PHONY: deps build run test bench fuzz package clean

deps:
	@tools/install-deps.sh $(PACKAGES)

build/build.ninja: | deps
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps build/build.ninja
	cmake --build build -j $(JOBS)

run: build
	tools/run.sh build/app/corvel --simulate

test: deps
	@JOBS=$(JOBS) FUZZ_RUNS=$(FUZZ_RUNS) tools/run-tests.sh build build-asan build-tsan build-fuzz

bench: build
	build/bench/codec_bench
	build/bench/hid_bench
	tools/reader-cost.sh build
	build/bench/exchange_bench
	build/bench/exchange_bench --memory
	build/bench/startup_bench
	ninja -C build split_start_bench
	tools/kernel-bench.sh build
	ninja -C build list_start_bench
	build/bench/failure_bench
	build/bench/plot_bench
	build/bench/record_bench
	build/bench/window_record_bench
	build/bench/periodic_send_bench

fuzz:
	@tools/install-deps.sh $(PACKAGES)
	cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++ -DCORVEL_FUZZ=ON -DCORVEL_SANITIZE=address,undefined \
	  -DCORVEL_KERNEL_TESTS=OFF
	cmake --build build-fuzz -j $(JOBS) --target fuzzers
	tools/run-fuzzers.sh build-fuzz $(FUZZ_SECONDS)

clean:
	rm -rf build build-asan build-tsan build-fuzz

package: build
	cd build && cpack
