# The two commands of the README.
#   make run   install what is missing, build (Release), start the program
#   make test  install what is missing, build (Debug, sanitisers), run every test
# And for the release:
#   make package            the Release build made into a Debian package (build/release/*.deb)
#   make test-package       the package built, unpacked and checked, its program started
#   make test-windows-core  the plain-C++ core and its tests built for Windows, run under Wine
BUILD_RELEASE := build/release
BUILD_TEST := build/test
JOBS ?= $(shell nproc)

.PHONY: run test deps build-release build-test clean package test-package test-windows-core

deps:
	@scripts/install-deps

build-release: deps
	cmake -S . -B $(BUILD_RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release -DPATHVANE_BUILD_TESTS=OFF
	cmake --build $(BUILD_RELEASE) -j $(JOBS)

run: build-release
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "make run: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); start it from a desktop session or under Xvfb."; \
	  exit 1; \
	fi
	cd $(BUILD_RELEASE) && ./pathvane

build-test: deps
	cmake -S . -B $(BUILD_TEST) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPATHVANE_SANITIZE=ON -DPATHVANE_BUILD_BENCH=OFF
	cmake --build $(BUILD_TEST) -j $(JOBS)

test: build-test
	cd $(BUILD_TEST) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

package: build-release
	cd $(BUILD_RELEASE) && cpack -G DEB

test-package: package
	scripts/check-package $$(ls -t $(BUILD_RELEASE)/pathvane_*.deb | head -n 1)

test-windows-core:
	@scripts/install-deps --windows
	JOBS=$(JOBS) scripts/test-windows-core

clean:
	rm -rf build
