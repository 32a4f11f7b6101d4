#!/bin/bash
# Plants each fault below alone in a clean copy of the sources, builds the
# build it names, runs that build's tests, and prints a table: for each fault,
# the tests that failed and the time that the build and its tests took. Each
# build is first run with no fault, which must pass.
# Usage: tests/faults.sh [BUILD...]   (all builds when none is named)
# BUILD: gcc, linux-i386, linux-aarch64, mingw-x86_64, mingw-i686. The cross
# builds need what .ci/setup installs. Progress goes to standard error, the
# table to standard output; each run's log is kept in $FAULTS_LOGS (default
# faults-logs/).
set -u
cd "$(dirname "$0")/.."
export LC_ALL=C WINEDEBUG=-all
logs=$(realpath -m "${FAULTS_LOGS:-faults-logs}")
mkdir -p "$logs"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# BUILD|FILE|what it does|the perl substitution that plants it
faults=(
  "gcc|main.cpp|the verdict inverted|s/if \(feladat\(\)\)/if (!feladat())/"
  "gcc|fvk.cpp|perfect squares taken for primes (\`<\` for \`<=\` in the bound)|s/i <= sqrt\(p\)/i < sqrt(p)/"
  "gcc|main.cpp|a row's failed write ignored, so that the run goes on to the verdict, whose write fails too|s/(sputn\(b, streamsize\(k\)\) != streamsize\(k\))\)/\$1 \&\& false)/"
  "gcc|main.cpp|the clock read after \`t\` is sized|s/^  srand\(.*\n//m; s/^(  \/\/ A row's text)/  srand(static_cast<unsigned>(time(nullptr)));\n\$1/m"
  "gcc|main.cpp|the new-handler returns instead of throwing|s/\[\[noreturn\]\] void elfogyott/void elfogyott/; s/^  throw bad_alloc\(\);\n//m"
  "gcc|main.cpp|where the machine's memory cannot be told, every matrix refused|s/return true;  \/\/ unknown/return false;  \/\/ unknown/"
  "gcc|main.cpp|the row buffer moved onto the stack|s/static char b\[1 << 16\]/char b[1 << 16]/"
  "linux-i386|main.cpp|a row of exactly the most cells that the vectors hold refused (\`>=\` for \`>\`)|s/size_t\(m\) > vector/size_t(m) >= vector/"
  "linux-i386|main.cpp|exactly the most rows that the row table holds refused (\`>=\` for \`>\`)|s/size_t\(n\) > t\.max_size/size_t(n) >= t.max_size/"
  "linux-i386|main.cpp|the machine's memory multiplied in \`long\`|s/std::uintmax_t\(p\) \* std::uintmax_t\(s\)/std::uintmax_t(p * s)/"
  "linux-aarch64|main.cpp|where the machine's memory cannot be told, every matrix refused|s/return true;  \/\/ unknown/return false;  \/\/ unknown/"
  "mingw-x86_64|main.cpp|the verdict inverted|s/if \(feladat\(\)\)/if (!feladat())/"
  "mingw-x86_64|main.cpp|each digit one more, modulo 10|s/r\[j\] = rand\(\) % 10/r[j] = (rand() + 1) % 10/"
  "mingw-x86_64|main.cpp|one error message changed|s/\" nem egesz szam\"/\" nem egesz\"/"
  "mingw-x86_64|main.cpp|a row's failed write ignored, so that the run goes on to the verdict, whose write fails too|s/(sputn\(b, streamsize\(k\)\) != streamsize\(k\))\)/\$1 \&\& false)/"
  "mingw-x86_64|main.cpp|the new-handler returns instead of throwing|s/\[\[noreturn\]\] void elfogyott/void elfogyott/; s/^  throw bad_alloc\(\);\n//m"
  "mingw-x86_64|main.cpp|the heap's header taken as one pointer|s/fejlec = 2 \* sizeof\(void\*\)/fejlec = sizeof(void*)/"
  "mingw-x86_64|main.cpp|\`dwLength\` left unset|s/^  s\.dwLength = sizeof s;\n//m"
  "mingw-x86_64|main.cpp|\`ullAvailPhys\` for \`ullTotalPhys\`|s/s\.ullTotalPhys/s.ullAvailPhys/"
  "mingw-x86_64|main.cpp|no heap set aside for the throw|s/^  tartalek = malloc\(1 << 16\);\n//m"
  "mingw-i686|main.cpp|the heap's header taken as one pointer|s/fejlec = 2 \* sizeof\(void\*\)/fejlec = sizeof(void*)/"
)

# configure BUILD DIR: the build's own configure, as .ci/run makes it.
configure() {
  local src=$PWD
  case $1 in
    gcc) cmake -S "$src" -B "$2" ;;
    mingw-*)
      cmake -S "$src" -B "$2" -DCMAKE_TOOLCHAIN_FILE="$src/.ci/$1.cmake" \
        -DFETCHCONTENT_SOURCE_DIR_GOOGLETEST=/usr/src/googletest
      ;;
    *) cmake -S "$src" -B "$2" -DCMAKE_TOOLCHAIN_FILE="$src/.ci/$1.cmake" ;;
  esac
}

# failed LOG: the tests that LOG, ctest's, says failed, in order, each with
# how its runs hung if one did, and the shell suite's failing cases by name.
failed() {
  awk '
    function flush() {
      if (name == "") return
      how = spun ? " (a run spun)" : waited ? " (a run waited)" : ""
      print "`" name "`" how cases
      name = ""
    }
    /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / {
      flush()
      if ($0 !~ /Passed|Skipped|Not Run/) {
        name = $4; spun = waited = 0; cases = ""
      }
      next
    }
    name != "" && /the run spun|: spun:/ { spun = 1 }
    name != "" && /the run waited|: waited:/ { waited = 1 }
    name == "emulated" && /^FAIL / {
      c = $0; sub(/^FAIL /, "", c); sub(/:.*/, "", c)
      if (index(cases, c) == 0) cases = cases (cases == "" ? ": " : "; ") c
    }
    END { flush() }
  ' "$1" | sort | paste -sd '|' | sed 's/|/, /g'
}

mmss() { printf '%d min %02d s' $(($1 / 60)) $(($1 % 60)); }

want=("$@")
echo "| fault | build | what fails | build and tests |"
echo "|---|---|---|---|"
for build in gcc linux-i386 linux-aarch64 mingw-x86_64 mingw-i686; do
  if ((${#want[@]})) && [[ " ${want[*]} " != *" $build "* ]]; then continue; fi
  # A clean copy of the committed sources, and of it, each fault's copy.
  rm -rf "$tmp/clean" "$tmp/src"
  mkdir -p "$tmp/clean"
  git archive HEAD | tar -x -C "$tmp/clean"
  cp -a "$tmp/clean" "$tmp/src"
  dir=$tmp/src/build-$build
  export WINEPREFIX=$dir/wine
  rows=("$build|main.cpp|none|")
  for f in "${faults[@]}"; do [[ $f == "$build|"* ]] && rows+=("$f"); done
  for row in "${rows[@]}"; do
    IFS='|' read -r _ file what sub <<<"$row"
    cp "$tmp/clean/$file" "$tmp/src/$file"
    if [[ -n $sub ]]; then
      perl -0pi -e "$sub" "$tmp/src/$file"
      if cmp -s "$tmp/clean/$file" "$tmp/src/$file"; then
        echo "| $what | $build | not planted: the source no longer matches |  |"
        continue
      fi
    fi
    log=$logs/$build-$(tr -c 'a-zA-Z0-9\n' - <<<"$what" | cut -c1-40).log
    echo "faults.sh: $build: $what" >&2
    start=$SECONDS
    (
      cd "$tmp/src" && configure "$build" "$dir" && cmake --build "$dir" -j2 &&
        if [[ $build == mingw-* && ! -d $WINEPREFIX ]]; then
          wineboot --init && wineserver -w
        fi &&
        ctest --test-dir "$dir" -j2 --output-on-failure --no-tests=error
    ) >"$log" 2>&1
    status=$?
    took=$(mmss $((SECONDS - start)))
    result=$(failed "$log")
    [[ -n $result ]] || result=nothing
    if [[ -z $sub ]]; then
      ((status == 0)) && result="passes" || result="FAILS with no fault"
    elif ((status == 0)); then
      result="nothing"
    elif [[ $result == nothing ]]; then
      result="the build or its set-up (see $(basename "$log"))"
    fi
    echo "| $what | $build | $result | $took |"
    cp "$tmp/clean/$file" "$tmp/src/$file"
  done
  [[ $build == mingw-* ]] && wineserver -k 2>/dev/null
done
exit 0
