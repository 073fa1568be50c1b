# make run   builds and starts the tool (with the simulated device)
# make test  builds and runs every test: normal, ASan+UBSan and TSan builds
# make bench builds and runs the benchmarks

PACKAGES := cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev \
            libbenchmark-dev qt6-base-dev qt6-svg-dev fonts-wqy-microhei xvfb xauth \
            qemu-system-x86 busybox-static kmod cpio xz-utils \
            desktop-file-utils dpkg-dev file clang-format
JOBS ?= $(shell nproc)


.PHONY: deps build run test bench package clean

deps:
	@tools/install-deps.sh $(PACKAGES)

build/build.ninja: | deps
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps build/build.ninja
	cmake --build build -j $(JOBS)

run: build
	tools/run.sh build/app/corvel --simulate

test: deps
	@tools/run-tests.sh build build-asan build-tsan

bench: build
	build/bench/codec_bench
	build/bench/hid_bench
	build/bench/exchange_bench
	build/bench/startup_bench
	tools/kernel-bench.sh build

clean:
	rm -rf build build-asan build-tsan

package: build
	cd build && cpack
