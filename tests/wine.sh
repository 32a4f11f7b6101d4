#!/bin/bash
# Runs one start of a Windows test program under Wine, "$@" being Wine and
# the program's command, and runs it once more when Wine itself failed it, not
# the test: Wine said so on standard error; its loader's ld.so failed an
# assertion, in the test program or in a primsor.exe whose errors the test
# then shows; the program printed nothing at all, not even GoogleTest's first
# line; or it ended with status 0 before GoogleTest's closing line, as Wine
# ends a program whose server has gone. What was run again, and why, is said
# on standard error; a second such failure fails. Each start goes through
# watch.sh: one that makes no progress
# for a minute, it and every Wine program of its prefix, as where Wine waits
# on itself, is ended and fails, and is not run again.
set -u
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
listing=0
[[ " $* " == *" --gtest_list_tests "* ]] && listing=1
for try in 1 2; do
  bash "$(dirname "$0")/watch.sh" -w -r "$tmp/ended" "$@" \
    >"$tmp/out" 2>"$tmp/err"
  status=$?
  if [[ -s $tmp/ended ]]; then
    cat "$tmp/out"
    cat "$tmp/err" >&2
    read -r ended used <"$tmp/ended"
    echo "wine.sh: the test program $ended (watch.sh), having used" \
      "$used ms of CPU: ended, and not run again" >&2
    exit 1
  fi
  why=$(grep -m 1 -E 'wine client error|wineserver crashed' "$tmp/err")
  if [[ -z $why ]]; then
    why=$(grep -h -m 1 -o 'Inconsistency detected by ld\.so: [^!"]*' \
      "$tmp/err" "$tmp/out" | head -n 1)
  fi
  if [[ -z $why && ! -s $tmp/out && ! -s $tmp/err ]]; then
    why="status $status, and nothing printed"
  fi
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
