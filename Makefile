# The two front-door commands: `make play` starts the show, `make test` runs
# every test. Both install missing system packages, configure and build.
BUILD ?= build
BUILD_TYPE ?= RelWithDebInfo
ifeq ($(CI),true)
WERROR ?= ON
endif
WERROR ?= OFF
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: play test build deps bench bench-video bench-video-psnr clean test-sanitize fuzz install deb web web-deps serve \
	test-web bench-web windows windows-deps test-windows

play: build
	@if [ ! -f $(BUILD)/show/vexalun4.xm ]; then \
		echo "The show's files are missing from $(BUILD)/show."; exit 1; fi
	cd $(BUILD)/show && ../bin/demo $(ARGS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	cmake --build $(BUILD) --target bench -j $(JOBS)

# Times a 1,000-frame video capture at each --quality, and the video-site
# captures against their goals (see BENCHMARKS.md).
bench-video: build
	sh bench/video_bench.sh $(BUILD)/bin/demo-capture $(BUILD)/show

# The video-site captures' PSNR per scene against the lossless master.
bench-video-psnr: build
	sh bench/video_psnr.sh $(BUILD)/bin/demo-capture $(BUILD)/show

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DDEMO_WERROR=$(WERROR)
	cmake --build $(BUILD) -j $(JOBS)

# Installs the programs, the show's files, the launcher `vexalune`, the menu
# entry, the icon and the manual pages under PREFIX (DESTDIR is honoured).
PREFIX ?= /usr/local
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package $(BUILD)/vexalune_VERSION_ARCH.deb, checked by lintian.
deb: build
	rm -f $(BUILD)/vexalune_*.deb
	cd $(BUILD) && cpack -G DEB
	lintian --fail-on error --info $(BUILD)/vexalune_*.deb

# The whole test suite again, built with AddressSanitizer and
# UndefinedBehaviorSanitizer. It leaves out the runs that only repeat or measure whole
# cycles (twenty cycles, the show's two measurements, the silent show stopped
# for 5 s, whose clock arithmetic the machine tests take under the
# sanitizers): one cycle, in the cycle digest test, already takes every
# path of the program under the sanitizers, and the repeats would take
# most of CI's hour. The minute on each sound server goes too (those
# minutes run alone, holding up the rest of the run): the lost-server
# cycle, which stays since its reconnecting thread is code no other test
# runs, plays through both servers' code.
SANITIZE_SKIP = ^(long_run\.twenty_cycles|show-measure-cycle|show-measure-gentle|desktop_silent_show_stopped|sound_server_sync\..*)$$

# Line tables (-g1) are all a sanitizer's report needs, and build a
# quarter faster than full debug information.
test-sanitize: deps
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDEMO_WERROR=$(WERROR) -DDEMO_SANITIZE=ON \
		'-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG'
	cmake --build build-sanitize -j $(JOBS)
	cd build-sanitize && LSAN_OPTIONS=suppressions=$(CURDIR)/tools/lsan-suppressions.txt \
		ctest --output-on-failure -j $(JOBS) -E '$(SANITIZE_SKIP)'

# Builds the libFuzzer targets with clang and runs each for FUZZ_SECONDS,
# starting from the seed corpora in fuzz/corpus.
FUZZ_SECONDS ?= 30
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDEMO_FUZZ=ON -DBUILD_TESTING=OFF
	cmake --build build-fuzz --target fuzz_pcx fuzz_xm_sync -j $(JOBS)
	mkdir -p build-fuzz/corpus/pcx build-fuzz/corpus/xm
	build-fuzz/bin/fuzz_pcx -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 build-fuzz/corpus/pcx fuzz/corpus/pcx
	build-fuzz/bin/fuzz_xm_sync -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 build-fuzz/corpus/xm fuzz/corpus/xm

# `make play` and `make build` install only what building and playing need;
# the tests, benchmarks, sanitizer and fuzzing runs install the rest too.
DEPS = play
test bench bench-video bench-video-psnr test-sanitize fuzz deb: DEPS = test
deps:
	@sh tools/install-deps.sh $(DEPS)

# The show as a web page: build/web/ is a static folder any web server can
# publish. Emscripten builds the program, the music's generator and libxmp
# (from Debian's source package) into build-web/; the show's pictures come
# from the native build.
WEB_OUT ?= $(BUILD)/web
WEB_BUILD ?= build-web
WEB_XMP_PREFIX ?= $(WEB_BUILD)/libxmp
PORT ?= 8000
web: export NODE_PATH := /usr/share/nodejs

web-deps:
	@sh tools/install-deps.sh web

web: deps web-deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DDEMO_WERROR=$(WERROR)
	cmake --build $(BUILD) --target show -j $(JOBS)
	sh tools/build-libxmp-wasm.sh $(abspath $(WEB_XMP_PREFIX))
	emcmake cmake -S platform/web -B $(WEB_BUILD) -DXMP_PREFIX=$(abspath $(WEB_XMP_PREFIX)) \
		-DSHOW_DIR=$(abspath $(BUILD)/show) -DWEB_OUT=$(abspath $(WEB_OUT)) -DDEMO_WERROR=$(WERROR)
	cmake --build $(WEB_BUILD) -j $(JOBS)
	@echo "The page is in $(WEB_OUT)/ (make serve shows it)."

serve: web
	@echo "Serving $(WEB_OUT)/ at http://127.0.0.1:$(PORT)/ (Ctrl+C stops)"
	python3 tools/serve.py $(WEB_OUT) $(PORT)

# The page in headless Chromium and Firefox against demo-capture's frames,
# sound and syncs, and the show's files the native generators make.
test-web: web
	cmake --build $(BUILD) --target demo-capture -j $(JOBS)
	cd platform/web/tests && npm ci --no-audit --no-fund --loglevel=error
	cd platform/web/tests && BUILD=$(abspath $(BUILD)) WEB_OUT=$(abspath $(WEB_OUT)) node --test

# The processor time of 60 s of the show in real time in headless Chromium
# against the native demo's, then one display frame's cost on the virtual
# clock against demo-capture's (see BENCHMARKS.md).
bench-web: web
	@sh tools/install-deps.sh test
	cmake --build $(BUILD) --target demo demo-capture -j $(JOBS)
	cd platform/web/tests && npm ci --no-audit --no-fund --loglevel=error
	cd platform/web/tests && BUILD=$(abspath $(BUILD)) WEB_OUT=$(abspath $(WEB_OUT)) node playing-cost.mjs
	cd platform/web/tests && BUILD=$(abspath $(BUILD)) WEB_OUT=$(abspath $(WEB_OUT)) node frame-cost.mjs

# The show for 64-bit Windows: $(BUILD)/windows/vexalune-VERSION-windows-x64.zip
# with demo.exe and demo-capture.exe, linked statically with SDL2, libxmp
# and libpng built from Debian's source packages by MinGW-w64 (kept in
# $(BUILD)/windows/libs by version). The show's files come from the native
# build.
WIN_OUT ?= $(BUILD)/windows
VERSION = $(shell awk '/^project.vexalune VERSION/ { print $$3 }' CMakeLists.txt)
WIN_ZIP = $(WIN_OUT)/vexalune-$(VERSION)-windows-x64.zip

windows-deps:
	@sh tools/install-deps.sh windows

windows: deps windows-deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DDEMO_WERROR=$(WERROR)
	cmake --build $(BUILD) --target show -j $(JOBS)
	sh tools/build-windows-libs.sh $(WIN_OUT)/libs
	cmake -S . -B $(WIN_OUT)/cmake -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/tools/mingw-w64-toolchain.cmake \
		-DWINDOWS_LIBS=$(abspath $(WIN_OUT)/libs)/$$(cat $(WIN_OUT)/libs/current) \
		-DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DDEMO_WERROR=$(WERROR) -DBUILD_TESTING=OFF
	cmake --build $(WIN_OUT)/cmake -j $(JOBS)
	sh tools/make-windows-zip.sh $(WIN_ZIP) $(WIN_OUT)/cmake/bin $(BUILD)/show $(BUILD)/generated/show_files.txt \
		$(WIN_OUT)/libs/$$(cat $(WIN_OUT)/libs/current) $(VERSION)

# The Windows package under Wine (with Xvfb and a PulseAudio null sink)
# against the native programs: see tests/windows/.
test-windows: DEPS = test
test-windows: windows
	cmake --build $(BUILD) --target demo-capture sink_gaps sync_log_check -j $(JOBS)
	sh tests/windows/run_tests.sh $(abspath $(WIN_ZIP)) $(abspath $(BUILD)) $(abspath $(WIN_OUT)/test)

clean:
	rm -rf $(BUILD)
