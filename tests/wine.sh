#!/bin/bash
# Runs one start of a Windows test program under Wine, "$@" being Wine and
# the program's command, and runs it once more when Wine itself failed it, not
# the test: Wine said so on standard error, or the program ended with status 0
# before GoogleTest's closing line, as Wine ends a program whose server has
# gone. What was run again, and why, is said on standard error; a second such
# failure fails.
set -u
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
listing=0
[[ " $* " == *" --gtest_list_tests "* ]] && listing=1
for try in 1 2; do
  "$@" >"$tmp/out" 2>"$tmp/err"
  status=$?
  why=$(grep -m 1 -E 'wine client error|wineserver crashed' "$tmp/err")
  if [[ -z $why ]] && ((status == 0 && !listing)) &&
    ! grep -qE '^\[==========\] [0-9]+ tests? from .* ran\.' "$tmp/out"; then
    why="status 0 before GoogleTest's closing line"
  fi
  [[ -z $why ]] && break
  if ((try == 1)); then
    {
      echo "wine.sh: Wine failed this run itself ($why), so it runs once more;"
      echo "what the first run printed:"
      cat "$tmp/out" "$tmp/err"
      echo "wine.sh: the second run:"
    } >&2
  else
    echo "wine.sh: Wine failed the second run too ($why)" >&2
    ((status == 0)) && status=1
  fi
done
cat "$tmp/out"
cat "$tmp/err" >&2
exit "$status"
