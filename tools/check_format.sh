#!/bin/sh
# Every C++ file of the tree is as clang-format (with .clang-format) leaves it.
root=${1:-.}
cd "$root" || exit 2
if ! command -v clang-format >/dev/null; then
  echo "clang-format not found"; exit 1
fi
files=$(git ls-files '*.cpp' '*.h' 2>/dev/null || find . -name '*.cpp' -o -name '*.h' | grep -v '^./build')
# shellcheck disable=SC2086
if ! clang-format --dry-run -Werror $files; then
  echo "run: clang-format -i \$(git ls-files '*.cpp' '*.h')"
  exit 1
fi
echo "format ok"
