#!/bin/bash
# wine.sh's own cases, with a stand-in for Wine and the test program: which
# failures it takes for Wine's and runs once more, saying so, and which it
# leaves to the test. Each case: how the stand-in's first and later starts
# end, the starts that wine.sh must make, its status, and what it must say.
set -u
wine_sh=$(dirname "$0")/wine.sh
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
closing='[==========] 1 test from A ran. (1 ms total)'
ldso="Inconsistency detected by ld.so: dl-fini.c: 87: _dl_fini: Assertion \`i < nloaded' failed!"
failed=0

# standin FIRST LATER: a start that ends as FIRST the first time and as LATER
# after it, each one of: pass, fail (the test's own failure), wine (Wine's
# client error), crash (its server crashed), ldso (the loader's assertion, in
# a compared error), silent (nothing printed), early (status 0 before the
# closing line), still (no progress, which watch.sh ends).
standin() {
  local k how
  k=$(($(cat "$dir/starts" 2>/dev/null || echo 0) + 1))
  echo "$k" >"$dir/starts"
  how=$1
  ((k > 1)) && how=$2
  case $how in
    pass) echo "$closing" ;;
    fail) echo '[  FAILED  ] A.B' && return 1 ;;
    wine) echo 'err:x wine client error:1: write: Bad file descriptor' >&2 && return 1 ;;
    crash) echo 'wine: wineserver crashed, please enable coredumps' >&2 && return 1 ;;
    ldso) printf '  o.err\n    Which is: "%s\\n"\n' "$ldso" && return 1 ;;
    silent) return 1 ;;
    early) echo 'Running main()' ;;
    still) sleep 30 ;;
  esac
}
export -f standin
export dir closing ldso

# check FIRST LATER STARTS STATUS SAID: SAID empty for nothing said.
check() {
  local status starts said=1
  rm -f "$dir/starts"
  bash "$wine_sh" bash -c "standin $1 $2" >"$dir/out" 2>"$dir/err"
  status=$?
  starts=$(cat "$dir/starts")
  if [[ -n $5 ]]; then
    grep -qF -- "$5" "$dir/err" || said=0
  else
    grep -q 'wine\.sh:' "$dir/err" && said=0
  fi
  if [[ $starts != "$3" || $status != "$4" ]] || ((!said)); then
    echo "FAIL $1 then $2: $starts starts, status $status; wanted $3 starts," \
      "status $4 and \"$5\"; wine.sh said:"
    cat "$dir/err"
    failed=1
  fi
}

check pass pass 1 0 ''
check fail pass 1 1 ''
check wine pass 2 0 'Wine failed this run itself (err:x wine client error'
check crash pass 2 0 'Wine failed this run itself (wine: wineserver crashed'
check ldso pass 2 0 'Wine failed this run itself (Inconsistency detected by ld.so: dl-fini.c: 87'
check silent pass 2 0 'Wine failed this run itself (status 1, and nothing printed)'
check early pass 2 0 "Wine failed this run itself (status 0 before GoogleTest's closing line)"
check ldso ldso 2 1 'Wine failed the second run too (Inconsistency detected by ld.so'
check silent silent 2 1 'Wine failed the second run too (status 1, and nothing printed)'
check early early 2 1 "Wine failed the second run too (status 0 before"
# Ended after a second without progress, as watch.sh ends it after STILL.
STILL=1 check still pass 1 1 'the test program waited (watch.sh)'
exit $failed
