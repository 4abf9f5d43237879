# Top-level entry points.  See README.md.
JOBS         ?= $(shell nproc)
TEST_DIR     ?= build/test
RELEASE_DIR  ?= build/release
# make run builds here, without the tests and benchmarks (so that it needs
# none of their packages).
RUN_DIR      ?= build/run
FUZZ_DIR     ?= build/fuzz
# Seconds each fuzz target runs; CI uses the default of 60.
FUZZ_SECONDS ?= 60

.PHONY: all deps deps-run deps-test test build-test build-release run bench \
  fuzz build-fuzz clean

all: build-release

# The packages of scripts/install-deps: building and running (deps-run),
# those and the tests' (deps-test), and every list (deps).
deps:
	bash scripts/install-deps all

deps-run:
	bash scripts/install-deps run

deps-test:
	bash scripts/install-deps test

build-test: deps
	cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=Debug -DZYR_SANITIZE=ON
	cmake --build $(TEST_DIR) -j $(JOBS)

test: build-test
	ctest --test-dir $(TEST_DIR) --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory fuzz

build-release: deps-test
	cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(RELEASE_DIR) -j $(JOBS)

# Builds only the programs it runs, not the tests and benchmarks: the
# server on a free local port and the GTK client connected to it, or the
# server alone where there is no display.
run: deps-run
	cmake -S . -B $(RUN_DIR) -DCMAKE_BUILD_TYPE=Release -DZYR_TESTS=OFF \
	  -DZYR_BENCH=OFF
	cmake --build $(RUN_DIR) -j $(JOBS) --target zyrserver zyrclient
	bash scripts/run-game $(RUN_DIR)/server/zyrserver \
	  $(RUN_DIR)/client/gui-gtk-2.0/zyrclient $(ARGS)

# The GUI benchmarks need an X server: without a display they run under
# scripts/xvfb-exec (Xvfb).
bench: build-release
	@for b in $(RELEASE_DIR)/bench/bench_*; do \
	  [ -x "$$b" ] || continue; echo "== $$b"; \
	  case "$$b" in \
	    *bench_gui_*) if [ -z "$$DISPLAY" ]; then \
	        scripts/xvfb-exec -s 1280x1024x24 "$$b"; else "$$b"; fi ;; \
	    *) "$$b" ;; \
	  esac; done

build-fuzz: deps
	@if command -v clang++ >/dev/null 2>&1; then \
	  cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=Debug -DZYR_FUZZ=ON \
	    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ && \
	  cmake --build $(FUZZ_DIR) -j $(JOBS) --target zyr_fuzzers; \
	else echo "clang++ not found: fuzz targets not built"; fi

fuzz: build-fuzz
	@set -e; for f in $(FUZZ_DIR)/tests/fuzz/fuzz_*; do \
	  [ -x "$$f" ] || continue; \
	  name=$$(basename $$f); corpus=$(FUZZ_DIR)/corpus-$$name; mkdir -p $$corpus; \
	  seeds=tests/fuzz/seeds/$$name; [ -d $$seeds ] || seeds=; \
	  echo "== fuzzing $$name for $(FUZZ_SECONDS) s"; \
	  $$f -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 -artifact_prefix=$(FUZZ_DIR)/ $$corpus $$seeds; \
	done

clean:
	rm -rf build
