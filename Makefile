# korvedit: the two commands a newcomer needs are `make run` and `make test`.

BUILD_DIR ?= build
ASAN_DIR  ?= build-asan
TSAN_DIR  ?= build-tsan
FUZZ_DIR  ?= build-fuzz
# The program is built as the codec's benchmark is: the encoder is 2.4x slower at -O2.
BUILD_TYPE ?= Release
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
export CCACHE_SLOPPINESS := pch_defines,time_macros

CMAKE_COMMON = -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

.PHONY: deps deps-test deps-fuzz build install-plugins install-desktop run test test-plain test-asan test-tsan bench fuzz clean

deps:
	@sh scripts/deps.sh build

deps-test:
	@sh scripts/deps.sh test

deps-fuzz:
	@sh scripts/deps.sh fuzz

# Only the programs and the plugin: tests and benchmarks are built by `make test` and `make bench`.
$(BUILD_DIR)/build.ninja:
	cmake -S . -B $(BUILD_DIR) $(CMAKE_COMMON) -DKORV_BUILD_TESTS=OFF -DKORV_BUILD_BENCH=OFF

build: deps $(BUILD_DIR)/build.ninja
	cmake --build $(BUILD_DIR) -j $(JOBS) --target korvedit kcitool korvplayer_All

# The plugin where LV2 and VST3 hosts look for a user's plugins.
PLUGIN_ARTEFACTS = $(BUILD_DIR)/plugin/korvplayer_artefacts/$(BUILD_TYPE)
install-plugins: build
	mkdir -p $(HOME)/.lv2 $(HOME)/.vst3
	rm -rf $(HOME)/.lv2/KorvPlayer.lv2 $(HOME)/.vst3/KorvPlayer.vst3
	cp -R $(PLUGIN_ARTEFACTS)/LV2/KorvPlayer.lv2 $(HOME)/.lv2/
	cp -R $(PLUGIN_ARTEFACTS)/VST3/KorvPlayer.vst3 $(HOME)/.vst3/
	@echo "installed: $(HOME)/.lv2/KorvPlayer.lv2 $(HOME)/.vst3/KorvPlayer.vst3"

# The editor in the desktop's menu, opening .kci files on a double-click (Linux):
# ~/.local/share/korvedit, ~/.local/share/applications and ~/.local/share/mime.
install-desktop: build
	sh scripts/install-desktop.sh $(BUILD_DIR)/korvedit_artefacts/$(BUILD_TYPE)/korvedit

run: build
	cd $(BUILD_DIR) && ./korvedit_artefacts/$(BUILD_TYPE)/korvedit

# Every test twice: a plain build and an AddressSanitizer+UBSan build; the audition
# safety test once more under ThreadSanitizer. Xvfb and a JACK dummy server run meanwhile.
test: deps-test
	@bash scripts/run-tests.sh

bench: deps
	cmake -S . -B $(BUILD_DIR)-release -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD_DIR)-release -j $(JOBS) --target korv_bench korvplayer_bench
	$(BUILD_DIR)-release/bench/korv_bench $(BENCH_ARGS)
	$(BUILD_DIR)-release/bench/korvplayer_bench

FUZZ_RUNS ?= 200000
fuzz: deps-fuzz
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DKORV_BUILD_FUZZ=ON -DKORV_BUILD_APP=ON -DKORV_BUILD_TESTS=OFF -DKORV_BUILD_BENCH=OFF \
	    -DKORV_SANITIZE=address,undefined
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target korv_fuzzers
	@bash scripts/run-fuzzers.sh $(FUZZ_DIR) $(FUZZ_RUNS)

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) $(TSAN_DIR) $(FUZZ_DIR) $(BUILD_DIR)-release
