#!/bin/bash
# Plants each fault below alone in a copy of the working tree, uncommitted
# changes included, builds the build it names, runs that build's tests, and
# prints a table: for each fault, the tests that failed and the time that the
# build and its tests took. Each build is first run with no fault, which must
# pass. A fault that no test catches must be marked as the same program, with
# the reason; one that is marked so must pass.
# Usage: tests/faults.sh [--list] [BUILD|FAULT...]
#   --list   the faults, each planted in a scratch copy to show that it still
#            matches, and nothing built or run
#   BUILD    gcc, linux-i386, linux-aarch64, linux-armhf, linux-musl,
#            mingw-x86_64, mingw-i686: that build's faults; FAULT: a fault by name, on each
#            build it names. None: every fault. The cross builds need what
#            .ci/setup installs.
# Progress goes to standard error, the table to standard output, then each
# build's total time. Each run's log is kept in $FAULTS_LOGS (default
# faults-logs/, which git ignores). The status is 0 when every clean run
# passes and every fault is planted and caught or the same program.
set -u
cd "$(dirname "$0")/.."
export LC_ALL=C WINEDEBUG=-all
logs=$(realpath -m "${FAULTS_LOGS:-faults-logs}")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# NAME|BUILD|FILE|what it does|the perl substitution that plants it|why it is
# the same program, where no test can tell it from the program. A | in a
# substitution is written \x7c.
faults=()
while IFS= read -r f; do
  [[ -n $f && $f != '#'* ]] && faults+=("$f")
done <<'EOF'
# The error line (hiba).
hiba-unbuffered|gcc|main.cpp|the error line not gathered in its buffer|s/^  setvbuf\(stderr, sorpuffer, _IOFBF, sizeof sorpuffer\);\n//m|
hiba-short-buffer|gcc|main.cpp|the error line's buffer shorter than a message|s/static char sorpuffer\[128\]/static char sorpuffer[16]/|
hiba-text|gcc|main.cpp|the error line's start misspelt|s/fputs\("hiba: ", stderr\)/fputs("hiba ", stderr)/|
hiba-line-end|gcc|main.cpp|the error line without its line end|s/^  fputc\('\\n', stderr\);\n//m|
hiba-stream|gcc|main.cpp|the message on standard output|s/fputs\(uzenet, stderr\)/fputs(uzenet, stdout)/|
hiba-no-flush|gcc|main.cpp|the error line not flushed before `exit`|s/^  fflush\(stderr\);\n//m|`exit` flushes it
hiba-lost|gcc|main.cpp|the error line left in its buffer: no flush, and `_Exit`|s/^  fflush\(stderr\);\n//m; s/exit\(1\)/_Exit(1)/|
hiba-status|gcc|main.cpp|an error ends with status 0|s/exit\(1\)/exit(0)/|
# The output checks (kiurit, kiir), where they are called, and the write
# itself (kimenet.cpp).
kiurit-state|gcc|main.cpp|the stream's state not checked|s/!cout \x7c\x7c //|
kiurit-sync|gcc|main.cpp|standard output not synced|s/ \x7c\x7c cout\.rdbuf\(\)->pubsync\(\) != 0//|standard output keeps no buffer to sync
kiurit-prompt-n|gcc|main.cpp|the first prompt's write not checked|s/(cout << "kerem n-t: ";\n)  kiurit\(\);\n/$1/|
kiurit-prompt-m|gcc|main.cpp|the second prompt's write not checked|s/(cout << "kerem m-t: ";\n)  kiurit\(\);\n/$1/|
kiurit-verdict|gcc|main.cpp|the verdict's write not checked|s/^  kiurit\(\);\n  return 0;/  return 0;/m|
write-ignored|gcc|main.cpp|a row's failed write ignored, so that the run goes on to the verdict, whose write fails too|s/if \(!kiad\(szoveg, hossz\)\)/if (!kiad(szoveg, hossz) \&\& false)/|
write-ignored|mingw-x86_64|main.cpp|a row's failed write ignored, so that the run goes on to the verdict, whose write fails too|s/if \(!kiad\(szoveg, hossz\)\)/if (!kiad(szoveg, hossz) \&\& false)/|every later write and the verdict fail too, so the output, the error and status 1 are the same
write-stream|gcc|main.cpp|a row written by `cout.write`, whose failure shows only at the verdict|s/if \(!kiad\(szoveg, hossz\)\) \{\n    hiba\("a kimenet nem irhato"\);\n  \}/cout.write(szoveg, streamsize(hossz));/|
write-short-once|gcc|kimenet.cpp|a short write's rest never written|s/while \(l && hossz > 0\)/if (l \&\& hossz > 0)/|
write-eintr|gcc|kimenet.cpp|a write that a signal stopped before its first byte taken as failed|s/ \x7c\x7c \(k < 0 && errno == EINTR\)//|
write-zero|gcc|kimenet.cpp|a write that takes no byte taken as progress|s/l = k > 0 /l = k >= 0 /|
write-rest|gcc|kimenet.cpp|the rest of a short write taken from the start of the text again|s/^      szoveg \+= k;\n//m|
write-descriptor|gcc|kimenet.cpp|the rows written to standard error|s/write\(1, /write(2, /|
# Reading a dimension (beolvas).
read-overflow|gcc|main.cpp|no test for a number above the `int` range|s/^  if \(cin\.fail\(\) && ertek == INT_MAX\) \{\n.*\n  \}\n//m|
read-overflow-ends|gcc|main.cpp|an overflow told at either end of the range|s/ertek == INT_MAX\)/(ertek == INT_MAX \x7c\x7c ertek == INT_MIN))/|
read-negative|gcc|main.cpp|zero taken for negative (`<=` for `<`)|s/if \(ertek < 0\)/if (ertek <= 0)/|
read-order|gcc|main.cpp|the failed read checked before the sign|s/(  if \(ertek < 0\) \{\n.*\n  \}\n)(  if \(cin\.fail\(\)\) \{\n.*\n  \}\n)/$2$1/|
read-no-fail|gcc|main.cpp|a failed read not checked|s/^  if \(cin\.fail\(\)\) \{\n.*\n  \}\n//m|
read-name|gcc|main.cpp|the second number's errors name n|s/int m = beolvas\('m'\)/int m = beolvas('n')/|
# A row's cost (igeny; halom.cpp's fejes, foglal, fejlec, lepes, legkisebb).
block-rounding|gcc|halom.cpp|a block rounded down to its step|s/\(b \+ h \+ s - 1\) \/ s \* s/(b + h) \/ s * s/|
block-least|gcc|halom.cpp|no least block|s/szorzat\(n, x < k \? k : x\)/szorzat(n, x)/|
block-empty|gcc|main.cpp|an empty row costs a block|s/return m == 0\n/return m < 0\n/|
block-cell|gcc|main.cpp|a cell counted as two bytes|s/uintmax_t\(m\) \* sizeof\(int\)/uintmax_t(m) * sizeof(short)/|
block-header|gcc|halom.cpp|glibc's header left out|s/(#elif defined\(__GLIBC__\)\n(?:.*\n)*?const std::uintmax_t fejlec = )sizeof\(std::size_t\)/${1}0/|
block-least-32|linux-i386|halom.cpp|glibc's least chunk taken as 32 bytes, as on 64-bit processors|s/const std::uintmax_t legkisebb =\n.*\n/const std::uintmax_t legkisebb = 32;\n/|
block-least-32|linux-armhf|halom.cpp|glibc's least chunk taken as 32 bytes, as on 64-bit processors|s/const std::uintmax_t legkisebb =\n.*\n/const std::uintmax_t legkisebb = 32;\n/|
block-step-16|linux-armhf|halom.cpp|glibc's step taken as 16 bytes, as on i386 and 64-bit processors|s/(#else\nconst std::uintmax_t lepes = )2 \* sizeof\(std::size_t\) > alignof\(long double\)\n.*\n.*;/${1}16;/|
block-step-8|linux-i386|halom.cpp|glibc's step on i386 taken as twice a size_t, 8 bytes, as before glibc 2.26|s/(#ifdef __i386__\nconst std::uintmax_t lepes = )16;/${1}8;/|
block-rounding|mingw-x86_64|halom.cpp|a block rounded down to its step|s/\(b \+ h \+ s - 1\) \/ s \* s/(b + h) \/ s * s/|no test measures the Windows heap here: its layout is documented, and Wine's is another
block-least|mingw-x86_64|halom.cpp|no least block|s/fejes\(n, b, fejlec, lepes, 2 \* lepes\)/fejes(n, b, fejlec, lepes, 0)/|its 16-byte header rounds every block up to 32 bytes at least
block-header|mingw-x86_64|halom.cpp|the heap's header taken as one pointer|s/fejlec = 2 \* sizeof\(void\*\)/fejlec = sizeof(void*)/|no test measures the Windows heap here: its layout is documented, and Wine's is another
block-header|mingw-i686|halom.cpp|the heap's header taken as one pointer|s/fejlec = 2 \* sizeof\(void\*\)/fejlec = sizeof(void*)/|no test measures the Windows heap here: its layout is documented, and Wine's is another
# The memory check (elfer).
fit-compare|gcc|main.cpp|the most rows that the machine holds refused (`>=` for `>`)|s/gep != 0 && kell > gep\)/gep != 0 \&\& kell >= gep)/|
fit-row-table|gcc|main.cpp|the row table left out of the matrix's cost|s/uintmax_t tabla = uintmax_t\(n\) \* sizeof\(vector<int>\);/uintmax_t tabla = uintmax_t(n);/|
fit-product|gcc|telit.cpp|the blocks' count multiplied out, which wraps past 2^64|s/return b != 0 && a > tele \/ b \? tele : a \* b;/return a * b;/|
fit-swapped|gcc|main.cpp|n and m swapped in the cost|s/uintmax_t kell = igeny\(n, m\);/uintmax_t kell = igeny(m, n);/|
fit-removed|gcc|main.cpp|the memory check taken out|s/if \(!elfer\(n, m\)\)/if (false)/|
fit-unknown|gcc|main.cpp|where the machine's memory cannot be told, every matrix refused|s/if \(gep != 0 && kell > gep\)/if (gep == 0 \x7c\x7c kell > gep)/|
fit-unknown|linux-aarch64|main.cpp|where the machine's memory cannot be told, every matrix refused|s/if \(gep != 0 && kell > gep\)/if (gep == 0 \x7c\x7c kell > gep)/|
fit-narrowing|linux-i386|main.cpp|the machine's memory held in a `size_t`|s/uintmax_t gep = memoria\(\);/size_t gep = memoria();/|
fit-cells|linux-i386|main.cpp|a row of exactly the most cells that the vectors hold refused (`>=` for `>`)|s/size_t\(m\) > vector/size_t(m) >= vector/|
fit-rows|linux-i386|main.cpp|exactly the most rows that the row table holds refused (`>=` for `>`)|s/size_t\(n\) > t\.max_size/size_t(n) >= t.max_size/|
# The heap asked for no mappings (halom.cpp's halom).
heap-mapped|gcc|halom.cpp|long rows left to mappings of their own|s/void halom\(\) \{ mallopt\(M_MMAP_MAX, 0\); \}/void halom() {}/|
heap-mapped|linux-armhf|halom.cpp|long rows left to mappings of their own|s/void halom\(\) \{ mallopt\(M_MMAP_MAX, 0\); \}/void halom() {}/|
heap-late|gcc|main.cpp|the heap asked for no mappings only once `t` is sized|s/^  halom\(\);.*\n//m; s/^(  \/\/ A row's text)/  halom();\n$1/m|
# musl's heap (halom.cpp's foglal, szeletek, osztaly, lap).
musl-header|linux-musl|halom.cpp|a slot's 4-byte header left out of its class|s/16u \* meretek\[c\] < b \+ 4\)/16u * meretek[c] < b)/|
musl-nested|linux-musl|halom.cpp|a small group taken for a mapping of its own|s/if \(s \* d \+ 16 > p \/ 2\)/if (true)/|
musl-group-pages|linux-musl|halom.cpp|a mapped group counted as its slots, not its pages|s/return szorzat\(g, \(s \* d \+ 16 \+ p - 1\) \/ p \* p\);/return szorzat(g, s * d);/|
musl-records|linux-musl|halom.cpp|the groups' and mappings' records left out|s/return osszeg\(x, szorzat\(r \/ rekordok \+ \(r % rekordok != 0\), 4096\)\);/return x;/|
musl-mapped-pages|linux-musl|halom.cpp|a mapped row counted as its bytes, not its pages|s/x = szorzat\(n, \(b \+ 20 \+ p - 1\) \/ p \* p\);/x = szorzat(n, b + 20);/|
musl-page|linux-musl|halom.cpp|the page taken as 16 KiB|s/return p > 0 \? std::uintmax_t\(p\) : 4096;/return 16384;/|
musl-medium-count|linux-musl|halom.cpp|the groups of the classes whose number is a multiple of 4 taken as one slot each|s/kozepesek\[4\] = \{28, 24, 20, 32\}/kozepesek[4] = {1, 24, 20, 32}/|
musl-small-count|linux-musl|halom.cpp|the groups of the least class taken as 15 slots, as while it is little used|s/kisek\[9\] = \{30, /kisek[9] = {15, /|
musl-class-index|linux-musl|halom.cpp|the medium classes' counts indexed by the class modulo 2|s/kozepesek\[c & 3\]/kozepesek[c & 1]/|
musl-halving|linux-musl|halom.cpp|a group's slots not kept within 16-bit steps|s/while \(c >= 9 && s \* d >= 65536 \* 16\)/while (false)/|
musl-mapped-from|linux-musl|halom.cpp|rows from 131,052 bytes up taken as slots of the largest class|s/if \(b >= 131052\)/if (b > 200000)/|
# The room that the memory cgroups leave (keret.cpp) and what a run adds to
# it (elfer).
cgroup-removed|gcc|main.cpp|the cgroups never read|s/uintmax_t hely = keret\(\);/uintmax_t hely = nincs;/|
cgroup-own-only|gcc|keret.cpp|only the process's own cgroup read, not those above it|s/l = k != string::npos && k >= pont\.size\(\);/l = false;/|
cgroup-usage|gcc|keret.cpp|a cgroup's usage not taken off its limit|s/return g > tart \? g - tart : 0;/return g;/|
cgroup-inactive|gcc|keret.cpp|clean file pages counted as held|s/uintmax_t tart = u - min\(u, tiszta\);/uintmax_t tart = u;/|
cgroup-unlimited|gcc|keret.cpp|v1's unlimited value taken as a limit|s/return x && \*x < 9223372036854771712u \? \*x : nincs;/return x ? *x : nincs;/|
cgroup-high|gcc|keret.cpp|v2's memory.high left out|s/min\(hatar\(ertek\(d \+ \"\/memory\.max\"\)\),\s*hatar\(ertek\(d \+ \"\/memory\.high\"\)\)\)/hatar(ertek(d + \"\/memory.max\"))/|
cgroup-hierarchical|gcc|keret.cpp|v1's hierarchical limit left out|s/min\(hatar\(ertek\(d \+ "\/memory\.limit_in_bytes"\)\),\s*hatar\(ertek\(stat, "hierarchical_memory_limit"\)\)\)/hatar(ertek(d + "\/memory.limit_in_bytes"))/|
cgroup-controllers|gcc|keret.cpp|a cgroup2 mount taken without the memory controller|s/eleme\(vezerlok, \"memory\", ' '\)/true/|
cgroup-root|gcc|keret.cpp|the mount's root not taken off the path|s/size_t h = gyoker == \"\/\" \? 0 : gyoker\.size\(\);/size_t h = 0;/|
cgroup-out-of-view|gcc|keret.cpp|a cgroup above the namespace's root (`/../..`) read through the mount|s/ && !kifele\(p\)//|
cgroup-unescape-root|gcc|keret.cpp|mountinfo's root compared as the kernel escapes it|s/^  gyoker = kibont\(gyoker\);\n//m|
cgroup-unescape-point|gcc|keret.cpp|mountinfo's mount point used as the kernel escapes it|s/^  pont = kibont\(pont\);\n//m|
cgroup-active|gcc|keret.cpp|active file pages counted as held|s/osszeg\(ertek\(f, aktiv\)\.value_or\(0\),\s*ertek\(f, inaktiv\)\.value_or\(0\)\)/ertek(f, inaktiv).value_or(0)/|
cgroup-dirty|gcc|keret.cpp|dirty file pages and those under writeback counted as reclaimable|s/return lapok > irando \? lapok - irando : 0;/return lapok;/|
cgroup-dirty-over|gcc|keret.cpp|more dirty file pages than file pages taken off unchecked, which wraps|s/return lapok > irando \? lapok - irando : 0;/return lapok - irando;/|
cgroup-prefix|gcc|keret.cpp|a mount's root taken for a folder above a cgroup whose path it only begins (`/docker/c1` over `/docker/c10`)|s/ && \(p\.size\(\) == h \x7c\x7c p\[h\] == '\/'\)//|
cgroup-mount-root|gcc|keret.cpp|the mount's own root not read, the process being in a cgroup below it|s/k >= pont\.size\(\)/k > pont.size()/|
cgroup-over-limit|gcc|keret.cpp|usage above a limit (v2's memory.high) taken off it unchecked, which wraps|s/return g > tart \? g - tart : 0;/return g - tart;/|
cgroup-over-usage|gcc|keret.cpp|more clean file pages than usage, which v1's approximate usage may show, taken off it unchecked|s/u - min\(u, tiszta\)/u - tiszta/|
cgroup-own-inactive|gcc|keret.cpp|v1's own inactive file pages taken for its children's too (`inactive_file` for `total_inactive_file`)|s/"total_inactive_file"/"inactive_file"/|
cgroup-empty|gcc|keret.cpp|an empty value read as 0|s/bool l = !s\.empty\(\);/bool l = true;/|
cgroup-unlimited-edge|gcc|keret.cpp|v1's unlimited value itself taken as a limit (`<=` for `<`)|s/\*x < 9223372036854771712u/*x <= 9223372036854771712u/|
cgroup-no-slack|gcc|main.cpp|nothing counted beyond the rows within a cgroup|s/const uintmax_t sajat = 1 << 20;/const uintmax_t sajat = 0;/; s/const uintmax_t piszkos = 3 << 20;/const uintmax_t piszkos = 0;/|
cgroup-no-dirty|gcc|main.cpp|no room for an output file's dirty pages|s/const uintmax_t piszkos = 3 << 20;/const uintmax_t piszkos = 0;/|
cgroup-page-tables|gcc|main.cpp|the page tables not counted|s/ \/ 513 \* 512;/;/|
cgroup-own-pages|gcc|main.cpp|half a MiB kept for the run's own pages|s/const uintmax_t sajat = 1 << 20;/const uintmax_t sajat = 1 << 19;/|
cgroup-dirty-cap|gcc|main.cpp|an output file's dirty pages kept up to 2 MiB|s/const uintmax_t piszkos = 3 << 20;/const uintmax_t piszkos = 2 << 20;/|
cgroup-dirty-uncapped|gcc|main.cpp|the whole output kept for its dirty pages|s/min\(uintmax_t\(n\) \* \(2 \* uintmax_t\(m\) \+ 1\), piszkos\)/uintmax_t(n) * (2 * uintmax_t(m) + 1)/|
cgroup-dirty-line-end|gcc|main.cpp|a row's output counted without its line end|s/\(2 \* uintmax_t\(m\) \+ 1\)/(2 * uintmax_t(m))/|
cgroup-under-slack|gcc|main.cpp|a room below the slack taken off unchecked, which wraps|s/\(hely > tobblet \? hely - tobblet : 0\)/(hely - tobblet)/|
cgroup-page-tables-half|gcc|main.cpp|the page tables counted as a 256th|s/ \/ 513 \* 512;/ \/ 257 * 256;/|
# The machine's memory (memoria.cpp).
memory-zero|gcc|memoria.cpp|the machine's memory never told|s/return p > 0 && s > 0 \? std::uintmax_t\(p\) \* std::uintmax_t\(s\) : 0;/return 0;/|
memory-halved|gcc|memoria.cpp|half the machine's memory|s/std::uintmax_t\(p\) \* std::uintmax_t\(s\) : 0/std::uintmax_t(p) * std::uintmax_t(s) \/ 2 : 0/|
memory-available|gcc|memoria.cpp|the memory available for the total|s/_SC_PHYS_PAGES/_SC_AVPHYS_PAGES/|
memory-long|linux-i386|memoria.cpp|the machine's memory multiplied in `long`|s/std::uintmax_t\(p\) \* std::uintmax_t\(s\)/std::uintmax_t(p * s)/|
memory-zero|mingw-x86_64|memoria.cpp|the machine's memory never told|s/return GlobalMemoryStatusEx\(&s\) \? s\.ullTotalPhys : 0;/return 0;/|
memory-halved|mingw-x86_64|memoria.cpp|half the machine's memory|s/s\.ullTotalPhys : 0/s.ullTotalPhys \/ 2 : 0/|
memory-available|mingw-x86_64|memoria.cpp|`ullAvailPhys` for `ullTotalPhys`|s/s\.ullTotalPhys/s.ullAvailPhys/|
memory-length|mingw-x86_64|memoria.cpp|`dwLength` left unset|s/^  s\.dwLength = sizeof s;\n//m|
# Standard output's set-up and the prompts.
out-buffered|gcc|main.cpp|standard output left buffered|s/^  setvbuf\(stdout, nullptr, _IONBF, 0\);\n//m|kiurit flushes each prompt and the answer as it is given, and the rows go to write(2) past the stream
out-full-buffer|gcc|main.cpp|standard output given a buffer of 64 KiB|s/setvbuf\(stdout, nullptr, _IONBF, 0\)/setvbuf(stdout, nullptr, _IOFBF, 1 << 16)/|kiurit flushes each prompt and the answer as it is given, and the rows go to write(2) past the stream
out-buffered|mingw-x86_64|main.cpp|standard output left buffered|s/^  setvbuf\(stdout, nullptr, _IONBF, 0\);\n//m|no Windows test sees when a row's bytes reach the device, only which bytes do: Wine has no write trap and no file-size limit
out-full-buffer|mingw-x86_64|main.cpp|standard output given a buffer of 64 KiB|s/setvbuf\(stdout, nullptr, _IONBF, 0\)/setvbuf(stdout, nullptr, _IOFBF, 1 << 16)/|no Windows test sees when a row's bytes reach the device, only which bytes do: Wine has no write trap and no file-size limit
prompt-n|gcc|main.cpp|the first prompt without its space|s/"kerem n-t: "/"kerem n-t:"/|
prompt-m|gcc|main.cpp|the second prompt with a line end|s/"kerem m-t: "/"kerem m-t: \\n"/|
# The seed.
seed-early|gcc|main.cpp|the clock read before the second number|s/^  srand\(.*\n//m; s/^(  cout << "kerem m-t: ";)/  srand(static_cast<unsigned>(time(nullptr)));\n$1/m|
seed-late|gcc|main.cpp|the clock read after `t` is sized|s/^  srand\(.*\n//m; s/^(  \/\/ A row's text)/  srand(static_cast<unsigned>(time(nullptr)));\n$1/m|
seed-narrow|gcc|main.cpp|the seed narrowed to 16 bits|s/srand\(static_cast<unsigned>/srand(static_cast<unsigned short>/|
seed-fixed|gcc|main.cpp|a fixed seed left from debugging|s/srand\(static_cast<unsigned>\(time\(nullptr\)\)\)/srand(1)/|
# Sizing t.
size-extra-row|gcc|main.cpp|one row too many|s/t\.resize\(n\)/t.resize(n + 1)/|
size-leak|gcc|main.cpp|each row's first vector leaked|s/t\[i\] = vector<int>\(m\);/t[i] = *new vector<int>(m);/|
size-unguarded|gcc|main.cpp|the check and the row table outside the guard|s/  try \{\n(    if \(!elfer\(n, m\)\) \{\n.*\n    \}\n)    t\.resize\(n\);\n/$1  t.resize(n);\n  try {\n/|
# The heap set aside, the new-handler, and what the catch does.
reserve-none|mingw-x86_64|main.cpp|no heap set aside for the throw|s/^  tartalek = malloc\(1 << 16\);\n//m|
reserve-small|mingw-x86_64|main.cpp|16 bytes set aside for the throw|s/malloc\(1 << 16\)/malloc(16)/|
reserve-late|mingw-x86_64|main.cpp|the heap set aside only once `t` is sized|s/^  tartalek = malloc\(1 << 16\);\n//m; s/^(  \/\/ A row's text)/  tartalek = malloc(1 << 16);\n$1/m|
handler-none|mingw-x86_64|main.cpp|no new-handler installed|s/^  set_new_handler\(elfogyott\);\n//m|
handler-keeps|mingw-x86_64|main.cpp|the reserve not handed back|s/^  free\(tartalek\);\n//m|
handler-returns|gcc|main.cpp|the new-handler returns instead of throwing|s/\[\[noreturn\]\] void elfogyott/void elfogyott/; s/^  throw bad_alloc\(\);\n//m|
handler-returns|mingw-x86_64|main.cpp|the new-handler returns instead of throwing|s/\[\[noreturn\]\] void elfogyott/void elfogyott/; s/^  throw bad_alloc\(\);\n//m|
catch-type|gcc|main.cpp|the catch takes `length_error`, not `bad_alloc`|s/catch \(const bad_alloc&\)/catch (const length_error&)/|
catch-keeps-t|gcc|main.cpp|`t` not given back before the message|s/^    vector<vector<int>>\(\)\.swap\(t\);\n//m|
catch-message|gcc|main.cpp|a failed allocation reported as output that cannot be written|s/(\(\)\.swap\(t\);\n    hiba\()"a matrix nem fer el a memoriaban"/$1"a kimenet nem irhato"/|
# The row loop.
row-stack-buffer|gcc|main.cpp|the row buffer moved onto the stack|s/static char szoveg\[1 << 16\]/char szoveg[1 << 16]/|
row-small-buffer|gcc|main.cpp|a row buffer of 4 KiB|s/static char szoveg\[1 << 16\]/static char szoveg[1 << 12]/|
row-no-reset|gcc|main.cpp|the row buffer not emptied after a full piece|s/^        hossz = 0;\n//m|
row-full-test|gcc|main.cpp|a full piece told by `>`, past the buffer's end|s/if \(hossz == sizeof szoveg\)/if (hossz > sizeof szoveg)/|
row-modulo|gcc|main.cpp|digits drawn modulo 9|s/rand\(\) % 10/rand() % 9/|
row-plus-one|mingw-x86_64|main.cpp|each digit one more, modulo 10|s/cellak\[j\] = rand\(\) % 10/cellak[j] = (rand() + 1) % 10/|
row-raw-byte|gcc|main.cpp|the digit printed as a raw byte|s/static_cast<char>\('0' \+ cellak\[j\]\)/static_cast<char>(cellak[j])/|
row-not-stored|gcc|main.cpp|the digit printed but not stored|s/cellak\[j\] = rand\(\) % 10;\n      szoveg\[hossz\+\+\] = static_cast<char>\('0' \+ cellak\[j\]\);/int d = rand() % 10;\n      szoveg[hossz++] = static_cast<char>('0' + d);/|
row-space|gcc|main.cpp|no space after a digit|s/^      szoveg\[hossz\+\+\] = ' ';\n//m|
row-line-end|gcc|main.cpp|no line end after a row|s/^    szoveg\[hossz\+\+\] = '\\n';\n//m|
row-short|gcc|main.cpp|a row one cell short|s/for \(int j = 0; j < m; j\+\+\)/for (int j = 0; j < m - 1; j++)/|
row-last|gcc|main.cpp|the last row not printed|s/(static char szoveg\[1 << 16\];\n  for \(int i = 0; i < )n/$1n - 1/|
# The row test (sor), the search (feladat), the verdict and the status.
sor-flag|gcc|main.cpp|a row's scan starts false|s/bool l = true;/bool l = false;/|
sor-no-stop|gcc|main.cpp|a row's scan goes on past a cell that is not prime|s/while \(l && j < m\)/while (j < m)/|
sor-last-cell|gcc|main.cpp|a row's last cell not tested|s/while \(l && j < m\)/while (l && j < m - 1)/|
feladat-flag|gcc|main.cpp|the search starts true|s/(bool feladat\(\) \{\n  )bool l = false;/${1}bool l = true;/|
feladat-no-stop|gcc|main.cpp|the search goes on past an all-prime row|s/while \(!l && i < n\)/while (i < n)/|
feladat-last-row|gcc|main.cpp|the last row not searched|s/while \(!l && i < n\)/while (!l && i < n - 1)/|
verdict-inverted|gcc|main.cpp|the verdict inverted|s/if \(feladat\(\)\)/if (!feladat())/|
verdict-inverted|mingw-x86_64|main.cpp|the verdict inverted|s/if \(feladat\(\)\)/if (!feladat())/|
verdict-line-end|gcc|main.cpp|the verdict without its line end|s/cout << "igen\\n"/cout << "igen"/|
status|gcc|main.cpp|a finished run ends with status 1|s/  return 0;\n\}\n\z/  return 1;\n}\n/|
# The primality test (Prime).
prime-one|gcc|fvk.cpp|1 taken for a prime (`p > 0`)|s/bool l = p > 1;/bool l = p > 0;/|
prime-start|gcc|fvk.cpp|trial division from 3|s/int i = 2;/int i = 3;/|
prime-bound|gcc|fvk.cpp|perfect squares taken for primes (`<` for `<=` in the bound)|s/i <= sqrt\(p\)/i < sqrt(p)/|
prime-step|gcc|fvk.cpp|only even divisors tried (a step of 2)|s/    i\+\+;/    i += 2;/|
EOF
builds=(gcc linux-i386 linux-aarch64 linux-armhf linux-musl mingw-x86_64 mingw-i686)

# The working tree as it is: what git tracks or would track, changes and new
# files included.
copy_tree() {
  mkdir -p "$1"
  git ls-files -z --cached --others --exclude-standard |
    tar --null -T - --ignore-failed-read -cf - 2>/dev/null | tar -xf - -C "$1"
}

# plant FILE SUBSTITUTION: plants it; fails, saying so, where one of its
# substitutions (s/// each, joined by "; ") matches no place or more than one,
# so that a fault is planted where it is meant and nowhere else.
plant() {
  perl -e '
    my ($file, $code) = @ARGV;
    open(my $in, "<", $file) or die "$file: $!\n";
    local $/;
    $_ = <$in>;
    close $in;
    for my $s (split /;\s*(?=s\/)/, $code) {
      (my $all = $s) =~ s/\/([a-z]*)\s*$/\/${1}g/;
      my $copy = $_;
      my $n = eval "\$copy =~ $all" or 0;
      die "$s: $@" if $@;
      if ($n != 1) {
        print STDERR "$s matches ", ($n ? "$n places" : "nowhere"), "\n";
        exit 1;
      }
      eval $s;
    }
    open(my $out, ">", $file) or die "$file: $!\n";
    print $out $_;
  ' "$1" "$2"
}

# configure BUILD DIR: the build's own configure, as .ci/run makes it but
# with warnings allowed, which a planted fault may raise.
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
# how its runs hung if one did, and the shell suite's failing cases by name;
# past six, how many more.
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
  ' "$1" | sort | awk '
    NR <= 6 { printf "%s%s", (NR > 1 ? ", " : ""), $0 }
    END { if (NR > 6) printf " and %d more", NR - 6; if (NR) print "" }'
}

mmss() { printf '%d min %02d s' $(($1 / 60)) $(($1 % 60)); }

# The faults chosen: those of the builds and the names given, or all.
list=0
want=()
for a; do
  if [[ $a == --list ]]; then list=1; else want+=("$a"); fi
done
chosen=()
for f in "${faults[@]}"; do
  IFS='|' read -r name build _ <<<"$f"
  if ((${#want[@]})) && [[ " ${want[*]} " != *" $build "* &&
    " ${want[*]} " != *" $name "* ]]; then
    continue
  fi
  chosen+=("$f")
done
for a in "${want[@]}"; do
  if [[ " ${builds[*]} " != *" $a "* ]] &&
    ! printf '%s\n' "${faults[@]}" | grep -q "^$a|"; then
    echo "faults.sh: no build or fault is named $a" >&2
    exit 2
  fi
done

bad=0
if ((list)); then
  copy_tree "$tmp/clean"
  echo "| fault | build | what it does | same program |"
  echo "|---|---|---|---|"
  for f in "${chosen[@]}"; do
    IFS='|' read -r name build file what sub same <<<"$f"
    cp "$tmp/clean/$file" "$tmp/$file"
    if ! plant "$tmp/$file" "$sub" 2>"$tmp/why"; then
      what="NOT PLANTED: $(cat "$tmp/why"); $what"
      bad=1
    fi
    echo "| $name | $build | $what | $same |"
  done
  exit $bad
fi

mkdir -p "$logs"
echo "| fault | build | what it does | what fails | build and tests |"
echo "|---|---|---|---|---|"
totals=()
for build in "${builds[@]}"; do
  rows=()
  for f in "${chosen[@]}"; do
    IFS='|' read -r _ b _ <<<"$f"
    [[ $b == "$build" ]] && rows+=("$f")
  done
  ((${#rows[@]})) || continue
  began=$SECONDS
  rm -rf "$tmp/clean" "$tmp/src"
  copy_tree "$tmp/clean"
  cp -a "$tmp/clean" "$tmp/src"
  dir=$tmp/src/build-$build
  export WINEPREFIX=$dir/wine
  for row in "none|$build|main.cpp|none||" "${rows[@]}"; do
    IFS='|' read -r name _ file what sub same <<<"$row"
    cp "$tmp/clean/$file" "$tmp/src/$file"
    if [[ -n $sub ]] && ! plant "$tmp/src/$file" "$sub" 2>"$tmp/why"; then
      echo "| $name | $build | $what | NOT PLANTED: $(cat "$tmp/why") |  |"
      bad=1
      continue
    fi
    log=$logs/$build-$name.log
    echo "faults.sh: $build: $name: $what" >&2
    start=$SECONDS
    (
      cd "$tmp/src" && configure "$build" "$dir" && cmake --build "$dir" -j2 &&
        if [[ $build == mingw-* && ! -d $WINEPREFIX ]]; then
          bash tests/watch.sh -w sh -c 'wineboot --init && wineserver -w'
        fi &&
        ctest --test-dir "$dir" -j2 --output-on-failure --no-tests=error
    ) >"$log" 2>&1
    status=$?
    took=$(mmss $((SECONDS - start)))
    result=$(failed "$log")
    if [[ -z $sub ]]; then
      if ((status == 0)); then
        result=passes
      else
        result="FAILS with no fault (see $(basename "$log")): its faults are not tried"
        bad=1
      fi
    elif ((status == 0)); then
      if [[ -n $same ]]; then
        result="same program: $same"
      else
        result="NOTHING: no test tells it from the program"
        bad=1
      fi
    elif [[ -z $result ]]; then
      result="THE BUILD or its set-up (see $(basename "$log"))"
      bad=1
    elif [[ -n $same ]]; then
      result="$result, though it was marked the same program"
      bad=1
    fi
    echo "| $name | $build | $what | $result | $took |"
    [[ -z $sub && $status != 0 ]] && break
    cp "$tmp/clean/$file" "$tmp/src/$file"
  done
  [[ $build == mingw-* ]] && wineserver -k 2>/dev/null
  k=${#rows[@]}
  totals+=("$build: $k fault$( ((k == 1)) || echo s), $(mmss $((SECONDS - began))) in all, its clean run included")
done
echo
printf '%s\n' "${totals[@]}"
exit $bad
