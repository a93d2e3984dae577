#!/usr/bin/env bash
# A quick check that the build takes a checkout where users keep theirs: this
# checkout is cloned into "Mes Projets" under a home folder named with a blank,
# letters outside ASCII, "&", "%" and "#", configured through make as a user
# would, and then only what is generated from its paths is built (the
# resources' .qrc and code, the font-tests pattern, the tests' discovery) with
# one small test program, whose tests run, and which a second build leaves be. Not a second full build: the
# meta-object code waits for the libraries its targets use, so it is left to
# the full build; this takes a minute or two.
set -euo pipefail

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=${JOBS:-$(nproc)}
tmp=$(mktemp -d)
home="$tmp/Zoë Müller & Co 50% #2"
clone="$home/Mes Projets/tarnwick"

# The cache folder under such a home is no place CMake can build either.
export HOME="$home"
unset XDG_CACHE_HOME BUILD_DIR
cleanup() {
  if [ -f "$clone/Makefile" ]; then
    make --no-print-directory -C "$clone" clean > /dev/null 2>&1 || true
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT

fail() {
  echo "check-folder-names: $*" >&2
  exit 1
}

mkdir -p "$home/Mes Projets"
git clone --quiet "$top" "$clone"
cd "$clone"

make --no-print-directory configure
build=$(bash scripts/build-dir.sh default)
case "$build" in
  *'#'*) fail "the build folder $build holds a \"#\"" ;;
esac

# The resources, compiled from the .qrc files that name them by their paths.
resources=$(ninja -C "$build" -t targets all | sed -n -E 's/^([A-Za-z0-9_]+_rcc): phony$/\1/p' | grep -v '^cmake_')
[ -n "$resources" ] || fail "no resource targets in $build"
# shellcheck disable=SC2086 # target names, one word each
cmake --build "$build" -j "$jobs" --target $resources test_support
# Built once, they stay built: Ninja reads back which files each compile included.
# shellcheck disable=SC2086
again=$(cmake --build "$build" --target $resources test_support)
if echo "$again" | grep -Eq '(Building|Linking|Compiling) '; then
  fail "a second build does the work again: $again"
fi

[ -s "$build/font-tests.regex" ] || fail "no font-tests.regex in $build"
QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" --output-on-failure --no-tests=error \
  -R '^(TempDir|TestMain)\.'
# The second font's run, as make test starts it: nothing of it is built here,
# but the font setup must be found and the pattern read.
make --no-print-directory test-other-font

make --no-print-directory clean > /dev/null
[ ! -e "$build" ] || fail "make clean left $build"
echo "A checkout under \"$home/Mes Projets\" configures and builds its generated files."
