#!/bin/bash
# Checks a macOS build that cannot be run here, as far as its files tell:
# every program and library is a Mach-O of the build's processor; each
# preload library's interposing section replaces just the functions that it
# stands in for, each with a function of its own that differs from it; and
# primsor needs no library beyond the system's.
# Usage: .ci/macho.sh BUILD_DIR x86_64|arm64
set -euo pipefail
dir=$1 arch=$2
bad=0
fail() {
  echo "macho.sh: $*" >&2
  bad=1
}

programs=(primsor tests/expect tests/fvk_test tests/run_test tests/errors_test
  tests/memory_test tests/cgroup_test tests/child_test)
libraries=(tests/libfake_time.dylib tests/libfake_memory.dylib tests/libmeter.dylib)
for f in "${programs[@]}" "${libraries[@]}"; do
  if [[ ! -f $dir/$f ]]; then
    fail "$f was not built"
    continue
  fi
  kind=executable
  [[ $f == *.dylib ]] && kind='dynamically linked shared library'
  what=$(file -b "$dir/$f")
  [[ $what == "Mach-O 64-bit $arch $kind"* ]] || fail "$f is $what"
done

# pairs LIBRARY: the pairs of LIBRARY's interposing section, one a line, the
# function replaced and then its replacement. The section holds pairs of
# pointers, the replacement first; a function of another library is bound to
# its pointer by name, one of this library's own is named by its address,
# with " (its own)" after it.
pairs() {
  local lib=$1 binds symbols
  binds=$(llvm-objdump --macho --bind "$lib")
  symbols=$(llvm-nm -n --defined-only "$lib")
  llvm-objdump --macho --section=__DATA,__interpose --full-contents "$lib" |
    awk '
      # The bytes in order; arm64 builds are shown in 32-bit words.
      /^[0-9a-f]+\t/ {
        if (start == "") start = $1
        for (i = 2; i <= NF; i++) {
          w = $i
          if (length(w) == 8) {
            for (k = 7; k >= 1; k -= 2) bytes[n++] = substr(w, k, 2)
          } else {
            bytes[n++] = w
          }
        }
      }
      END {
        for (p = 0; p + 16 <= n; p += 16) {
          line = start " " p
          for (q = p; q <= p + 8; q += 8) {
            v = ""
            for (k = q + 7; k >= q; k--) v = v bytes[k]
            line = line " " v
          }
          print line
        }
      }' |
    while read -r start offset replacement replacee; do
      local names=() side value at name
      for side in 8 0; do
        value=$replacee
        ((side == 0)) && value=$replacement
        at=$(printf %x $((16#$start + offset + side)))
        value=$(printf %x $((16#$value)))
        name=$(awk -v at="$at" '$2 == "__interpose" &&
          tolower($3) ~ ("^0x0*" at "$") { print $NF }' <<<"$binds")
        if [[ -z $name ]]; then
          name=$(awk -v v="$value" '!n && $1 ~ ("^0*" v "$") {
            print $3 " (its own)"; n = 1 }' <<<"$symbols")
        fi
        names+=("${name:-an address that names nothing, 0x$value}")
      done
      echo "${names[0]}|${names[1]}"
    done
}

declare -A wants=(
  [tests/libfake_time.dylib]='_time'
  [tests/libfake_memory.dylib]='_sysconf'
  [tests/libmeter.dylib]='__ZdaPv __ZdaPvm __ZdlPv __ZdlPvm __Znam __Znwm _rand'
)
for f in "${libraries[@]}"; do
  [[ -f $dir/$f ]] || continue
  if ! llvm-objdump --macho --section-headers "$dir/$f" |
    grep -q ' __interpose '; then
    fail "$f has no __DATA,__interpose section"
    continue
  fi
  mapfile -t got < <(pairs "$dir/$f")
  # Each replacement must be the library's own function, never the one that
  # it replaces nor another library's. A replaced function that is the
  # library's own is its own copy of it, as Zig's static libc++ gives.
  # And it must differ from what it replaces: the same function on both
  # sides replaces nothing.
  for g in "${got[@]}"; do
    if [[ ${g#*|} != *' (its own)' ]]; then
      fail "$f replaces ${g%%|*} with ${g#*|}, which is not its own function"
    elif [[ ${g%%|*} == "${g#*|}" ]]; then
      fail "$f replaces ${g%%|*} with itself"
    fi
  done
  echo "$arch $f replaces: $(printf '%s\n' "${got[@]%%|*}" |
    sed 's/ (its own)$/ (its own copy)/' | paste -sd ',' | sed 's/,/, /g')"
  names=$(printf '%s\n' "${got[@]%%|*}" | sed 's/ (.*//' | sort -u |
    paste -sd ' ')
  [[ $names == "${wants[$f]}" ]] ||
    fail "$f replaces $names, where it should replace ${wants[$f]}"
done

# The system's own libraries live in /usr/lib and /System.
if [[ -f $dir/primsor ]]; then
  mapfile -t libs < <(llvm-objdump --macho --dylibs-used "$dir/primsor" |
    sed -n 's/^\t\([^ ]*\) .*/\1/p')
  echo "$arch primsor needs: ${libs[*]}"
  for l in "${libs[@]}"; do
    [[ $l == /usr/lib/* || $l == /System/* ]] || fail "primsor needs $l"
  done
fi
exit $bad
