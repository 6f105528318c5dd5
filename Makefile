# Thin front door over the CMake presets; see README.md.
PREFIX ?= /usr/local
JOBS ?= 2

FUZZ_SECONDS ?= 60

.PHONY: run build install uninstall test test-asan test-tsan test-web bench lint fuzz deps windows \
	test-windows web lighthouse package test-package clean

run: build
	./build/release/chase

build:
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)

# The prefix is configured, not only given to the install: the menu entry names the
# program's installed path.
install: build
	cmake --preset release -DCMAKE_INSTALL_PREFIX=$(PREFIX) >/dev/null
	cmake --build --preset release -j $(JOBS)
	./tools/install build/release

# Removes the files the last make install wrote (CMake's install manifest), then the
# folders it created.
uninstall:
	./tools/install -r build/release

deps:
	./tools/ensure-deps

# One step after another, also under make -j: the dependencies, then the ASan and UBSan
# suite, then the thread tests under ThreadSanitizer.
test: deps
	$(MAKE) test-asan
	$(MAKE) test-tsan

test-asan:
	cmake --preset test >/dev/null
	cmake --build --preset test -j $(JOBS)
	ctest --preset test

test-tsan:
	cmake --preset tsan >/dev/null
	cmake --build --preset tsan -j $(JOBS) --target thread_tests
	ctest --preset tsan

# The page (make web) played in Chromium, Firefox ESR and WebKitGTK with real key
# events, every screen and key record against the native oracle program of the test build.
test-web: deps web
	./tools/ensure-deps web-test
	cmake --preset test >/dev/null
	cmake --build --preset test -j $(JOBS) --target web_game_oracle
	./tools/test-web build/web build/test/tests/web/web_game_oracle

bench: deps
	cmake --preset bench >/dev/null
	cmake --build --preset bench -j $(JOBS)
	./tools/run-benchmarks build/bench

# chase.exe and the test binaries for 64-bit Windows, cross-built with MinGW-w64.
windows:
	./tools/ensure-deps windows
	cmake --preset windows >/dev/null
	cmake --build --preset windows -j $(JOBS)

# The Windows build's tests and an end-to-end game, under wine.
test-windows: windows
	./tools/ensure-deps test-windows
	./tools/test-windows build/windows

# The game in a web page: build/web holds index.html with its style and script, chase.js
# and chase.wasm, the app's manifest, icons and service worker, served by any static
# file server (python3 -m http.server -d build/web).
web:
	./tools/ensure-deps web
	cmake --preset web >/dev/null
	cmake --build --preset web -j $(JOBS)

# Lighthouse on the page served locally, with its mobile and desktop presets: fails
# below 100 for accessibility, best practices and SEO, below 95 for performance, or on
# any layout shift; reports what the server should do (compression, cache lifetimes).
lighthouse: web
	./tools/ensure-deps lighthouse
	./tools/lighthouse build/web

# The release files of the last commit in build/package: the Debian package, the
# Windows zip and the source tarball.
package:
	./tools/ensure-deps package
	JOBS=$(JOBS) ./tools/package build/package

# The release files checked: lintian, the menu entry, an install into a scratch root
# that plays a game, a second build compared byte for byte, the source tarball built.
test-package: package
	./tools/ensure-deps test-package
	JOBS=$(JOBS) ./tools/test-package build/package

# clang-format over every source, clang-tidy (conversion warnings included) over the
# production code, from the release build's compile commands.
lint:
	./tools/ensure-deps lint
	cmake --preset release >/dev/null
	JOBS=$(JOBS) ./tools/lint build/release

# Each fuzz target for FUZZ_SECONDS, from its seed corpus in fuzz/corpus/.
fuzz:
	./tools/ensure-deps fuzz
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)
	./tools/run-fuzzers build/fuzz $(FUZZ_SECONDS)

clean:
	rm -rf build
