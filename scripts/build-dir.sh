#!/usr/bin/env bash
# Prints the build folder of one kind of build for this checkout:
#   build-dir.sh <default|sanitize|tsan|fuzz>   the folder of that build
#   build-dir.sh --root                         the folder holding every kind
# It is out/<kind> inside the checkout, unless the checkout's path holds a
# letter that CMake refuses in a build folder's path ("#", "<" and ">" in the
# names of generated files; ";", "[", "]" and "\" split or mangle its paths) or
# that the generated scripts would read as their own syntax ('"', "$", "`").
# Such a checkout builds under the user's cache folder, in a folder named after
# a hash of the checkout's path, so that every make target finds the same one;
# when the cache folder's own path holds such a letter, under /var/tmp.
set -euo pipefail

kind=${1:?"usage: build-dir.sh <default|sanitize|tsan|fuzz> | --root"}
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

refused() {
  case "$1" in
    *[][\#\<\>\;\"\$\`\\]*) return 0 ;;
    *) return 1 ;;
  esac
}

if ! refused "$top"; then
  if [ "$kind" = --root ]; then echo out; else echo "out/$kind"; fi
  exit 0
fi

cache=${XDG_CACHE_HOME:-}
case "$cache" in /*) ;; *) cache="$HOME/.cache" ;; esac
base="$cache/tarnwick"
if refused "$base"; then
  # Shared with other users: a folder of our own, kept from them.
  base="/var/tmp/tarnwick-$(id -u)"
  mkdir -p -m 700 "$base"
  if [ ! -O "$base" ] || [ -L "$base" ]; then
    echo "build-dir.sh: $base belongs to someone else; set BUILD_DIR to a folder whose path holds none of # < > ; [ ] \\ \" \$ \`" >&2
    exit 1
  fi
fi
root="$base/build-$(printf '%s' "$top" | sha256sum | cut -c1-16)"
if [ "$kind" = --root ]; then echo "$root"; else echo "$root/$kind"; fi
