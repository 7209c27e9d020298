#!/bin/sh
# Fails when a C++ source is not laid out as .clang-format says, naming the
# files; `clang-format -i FILE` lays one out.
set -eu
cd "$1"
bad=$(find src tests bench fuzz -name '*.cpp' -o -name '*.h' | sort | while read -r f; do
    clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || echo "$f"
done)
[ -z "$bad" ] || { printf 'not laid out as .clang-format says:\n%s\n' "$bad" >&2; exit 1; }
