# Thin front door over CMake. `make run` and `make test` install what is missing,
# build, and then start the program or run every test.
#   make test SANITIZE=1   the whole suite under AddressSanitizer and UBSan (out/sanitize)
#   make test SANITIZE=thread  the thread tests of the build engine and the window
#                          under ThreadSanitizer (out/tsan; not part of CI)
#   make fuzz              the libFuzzer targets with clang (out/fuzz)
#   make bench             build the benchmark programs (they run by hand from out/default/bin)
# A checkout whose path holds a letter CMake or Ninja cannot build under ("#",
# "&", ";" and a few more, see scripts/build-dir.sh) builds under the user's
# cache folder instead of out/, reading the checkout through a link there;
# every target here uses the same folder and says where.

JOBS ?= $(shell nproc)
ifeq ($(SANITIZE),1)
BUILD_KIND := sanitize
CMAKE_FLAGS += -DTARNWICK_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
else ifeq ($(SANITIZE),thread)
BUILD_KIND := tsan
CMAKE_FLAGS += -DTARNWICK_SANITIZE_THREAD=ON
else
BUILD_KIND := default
endif
# Paths reach the shell single-quoted, whatever letters they hold.
quote = '$(subst ','\'',$(1))'
# Said before a build outside the checkout, so that its programs can be found.
say_build_dir = printf 'Building in %s: CMake and Ninja cannot build under the path of this checkout.\n' $(call quote,$(1))

ifndef BUILD_DIR
BUILD_DIR := $(shell bash scripts/build-dir.sh $(BUILD_KIND))
ifeq ($(BUILD_DIR),)
$(error No build folder for this checkout)
endif
ifneq ($(BUILD_DIR),out/$(BUILD_KIND))
SAY_BUILD_DIR := 1
endif
endif
FUZZ_DIR := $(shell bash scripts/build-dir.sh fuzz)
BUILD_ROOT := $(shell bash scripts/build-dir.sh --root)

# A path as a sanitizer option's value: quoted, since the runtimes split their
# options at blanks, ":" and ","; in single quotes when it holds a double one.
sanitizer_path = $(if $(findstring ",$(1)),'$(1)',"$(1)")

export ASAN_OPTIONS ?= detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS ?= print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS ?= suppressions=$(call sanitizer_path,$(CURDIR)/tests/lsan.supp):print_suppressions=0
export TSAN_OPTIONS ?= suppressions=$(call sanitizer_path,$(CURDIR)/tests/tsan.supp):halt_on_error=1:second_deadlock_stack=1:history_size=7

# The thread tests: the programs that hold them and the suites that start
# workers or threads of their own, post to the window, share the engine's marks
# or the page lock with it, or pump the window's events inside a search or a
# print job.
TSAN_TARGETS := test_core test_buildengine test_app test_inputui test_dialogbase test_reportinput
TSAN_TARGETS += test_pagesource_GuiThread test_outputui
TSAN_SUITES := OutOfDateMark|ThreadJob|ThreadJobQuit|EngineTask|BuildTablesTask|BuildXMLTask|XmlEngineTest
TSAN_SUITES := $(TSAN_SUITES)|ProgressFromWorkerTest|GuiMessageService|FrameExportTest|FrameTableTest
TSAN_SUITES := $(TSAN_SUITES)|FrameLoadReportTest|FrameTemplateEditingTest|FrameTableBuildsTest|FrameReportTest
TSAN_SUITES := $(TSAN_SUITES)|ReportPrintTest|ReportViewFindProgressTest|FindProgressTest|PrintJobTest
TSAN_SUITES := $(TSAN_SUITES)|ConcurrentReadTest|FramePathNamesTest|FrameClose|DebugLogTest|ResourceLoader
TSAN_SUITES := $(TSAN_SUITES)|ResourceLoadSession|XmlResourceGate|WorkDbConnection|WorkDbTransactions
TSAN_SUITES := $(TSAN_SUITES)|GuiThreadTest|TableViewSearchTest|FrameJobEndTest|TextLineIndexTest|XmlTextViewTest

.PHONY: setup configure build run test test-other-font bench fuzz clean

setup:
	@bash scripts/setup.sh

configure: setup
	@$(if $(SAY_BUILD_DIR),$(call say_build_dir,$(BUILD_DIR)))
	@source=$$(bash scripts/build-dir.sh --source) && \
	cmake -S "$$source" -B $(call quote,$(BUILD_DIR)) -G Ninja $(CMAKE_FLAGS) > /dev/null

build: configure
	@cmake --build $(call quote,$(BUILD_DIR)) -j $(JOBS)

run: build
	@if [ -x $(call quote,$(BUILD_DIR))/bin/tarnwick ]; then exec $(call quote,$(BUILD_DIR))/bin/tarnwick $(ARGS); \
	 else echo "The program is not built yet: the libraries and tests are."; fi

# The widget tests that measure, paint or click at places (their suites are
# listed in font-tests.regex by the configure step) run a second time with another
# default fixed-pitch font, so that a test that holds for one font only cannot land.
OTHER_FONTS := $(CURDIR)/tests/support/fonts/other-monospace.conf
# That run, as one shell command. It refuses to run (and ends the shell) when the
# other font setup does not change the monospace family.
OTHER_FONT_RUN = usual=$$(fc-match -f '%{family[0]}' monospace); \
	other=$$(FONTCONFIG_FILE=$(call quote,$(OTHER_FONTS)) fc-match -f '%{family[0]}' monospace); \
	if [ -z "$$other" ] || [ "$$usual" = "$$other" ]; then \
	  printf 'The widget tests cannot run under another font: monospace is "%s", and "%s" under %s.\n' \
	    "$$usual" "$$other" $(call quote,$(OTHER_FONTS)); \
	  exit 1; \
	fi; \
	echo "Widget tests that measure text again with monospace $$other instead of $$usual:"; \
	FONTCONFIG_FILE=$(call quote,$(OTHER_FONTS)) QT_QPA_PLATFORM=offscreen \
	  ctest --test-dir $(call quote,$(BUILD_DIR)) -L gui -R "$$(cat $(call quote,$(BUILD_DIR)/font-tests.regex))" \
	    --output-on-failure -j $(JOBS) --timeout 600

# A suite named in TSAN_SUITES that has no test (renamed, in a program not
# built, or with every test disabled) would otherwise drop out of the thread run
# unseen: the run refuses it. A disabled test keeps DISABLED_ in the filter
# ctest runs it with; a parameterised suite is named Prefix/Suite.
ifeq ($(SANITIZE),thread)
test: configure
	@cmake --build $(call quote,$(BUILD_DIR)) -j $(JOBS) --target $(TSAN_TARGETS)
	@listed=$$(ctest --test-dir $(call quote,$(BUILD_DIR)) --show-only=json-v1 | grep -o '"--gtest_filter=[^"]*"' \
	  | grep -v 'DISABLED_') || exit 1; missing=; \
	for suite in $$(echo '$(TSAN_SUITES)' | tr '|' ' '); do \
	  echo "$$listed" | grep -Eq "^\"--gtest_filter=([A-Za-z0-9_]+/)?$$suite\\." || missing="$$missing $$suite"; \
	done; \
	if [ -n "$$missing" ]; then echo "TSAN_SUITES names suites with no test to run:$$missing"; exit 1; fi
	@QT_QPA_PLATFORM=offscreen ctest --test-dir $(call quote,$(BUILD_DIR)) --output-on-failure -j $(JOBS) --timeout 900 \
	  -R '^([A-Za-z0-9_]+/)?($(TSAN_SUITES))\.'
else
# Outside the sanitizer run, every test's files live under a new folder named
# as users name theirs: a blank, letters outside ASCII, "&", "%" and "#".
test: build
	@status=0; \
	if [ -z "$(SANITIZE)" ]; then \
	  tmp=$$(mktemp -d) && export TMPDIR="$$tmp/Données du café & 50% #1" && mkdir "$$TMPDIR" || exit 1; \
	  trap 'rm -rf "$$tmp"' EXIT; \
	fi; \
	QT_QPA_PLATFORM=offscreen ctest --test-dir $(call quote,$(BUILD_DIR)) --output-on-failure -j $(JOBS) --timeout 600 || status=1; \
	$(OTHER_FONT_RUN) || status=1; \
	exit $$status
endif

# The second run alone, on what is built (`make test` ends with it).
test-other-font:
	@$(OTHER_FONT_RUN)

bench: build
	@printf 'The benchmark programs are in %s/bin.\n' $(call quote,$(BUILD_DIR))

fuzz:
	@WITH_FUZZ=1 bash scripts/setup.sh
	@$(if $(filter out/fuzz,$(FUZZ_DIR)),,$(call say_build_dir,$(FUZZ_DIR)))
	@source=$$(bash scripts/build-dir.sh --source) && \
	cmake -S "$$source" -B $(call quote,$(FUZZ_DIR)) -G Ninja -DTARNWICK_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ > /dev/null
	@cmake --build $(call quote,$(FUZZ_DIR)) -j $(JOBS)
	@printf 'Fuzz targets are in %s/bin; run one as: %s/bin/<target> -max_total_time=600 <corpus folder>\n' \
	  $(call quote,$(FUZZ_DIR)) $(call quote,$(FUZZ_DIR))

# Every kind of build of this checkout, wherever it lies.
clean:
	rm -rf out$(if $(filter out,$(BUILD_ROOT)),, $(call quote,$(BUILD_ROOT)))
