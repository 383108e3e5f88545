# The two front-door commands: `make play` starts the show, `make test` runs
# every test. Both install missing system packages, configure and build.
BUILD ?= build
BUILD_TYPE ?= RelWithDebInfo
ifeq ($(CI),true)
WERROR ?= ON
endif
WERROR ?= OFF
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: play test build deps bench clean

play: build
	@if [ ! -f $(BUILD)/show/vexalun4.xm ]; then \
		echo "The show's files are missing from $(BUILD)/show."; exit 1; fi
	cd $(BUILD)/show && ../bin/demo $(ARGS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	cmake --build $(BUILD) --target bench -j $(JOBS)

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DDEMO_WERROR=$(WERROR)
	cmake --build $(BUILD) -j $(JOBS)

deps:
	@sh tools/install-deps.sh

clean:
	rm -rf $(BUILD)
