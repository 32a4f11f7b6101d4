#!/bin/bash
# Runs a cross-built primsor under its emulator and checks what it prints, byte
# for byte, against the expect helper built with the same toolchain.
# Usage: emulated.sh PRIMSOR EXPECT
# KEEP=1 keeps the suite's files, each run's last output among them, and says
# where.
# EMULATOR is the emulator's command; SMALL is the same with a small address
# space, where an allocation fails part-way, or empty where the emulator
# cannot limit it, as NO_GUEST_SPACE says. ONLY=faults keeps the faults made
# from outside the emulator, for a build whose own test programs check the
# rest under it. FAKE_MEMORY_LIB is the fake_memory library, preloaded with
# the emulator's -E, or empty where no preload reaches the program, as
# NO_PRELOAD says.
set -u
primsor=$1 expect=$2
read -ra emulator <<<"$EMULATOR"
read -ra small <<<"$SMALL"
tmp=$(mktemp -d)
# Wine keeps its state in a prefix: one of the suite's own, so that stopping
# its server at the end ends no other run, and quiet.
export WINEPREFIX=$tmp/wine WINEDEBUG=${WINEDEBUG:--all}
stop_wine() { command -v wineserver >/dev/null && wineserver -k 2>/dev/null; }
if [[ ${KEEP:-} == 1 ]]; then
  trap 'stop_wine; echo "the suite'"'"'s files are kept in $tmp"' EXIT
else
  trap 'stop_wine; rm -rf "$tmp"' EXIT
fi
failed=0

# Every run, and every start of the helper, goes through watch.sh, which
# ends it when it hangs: one that spins by its CPU time, the emulator's, which
# under qemu-user and Wine is the program's; one that waits once it and the
# processes it started have made no progress, no CPU used and no byte moved,
# for STILL seconds. The most CPU that a correct run used, on a loaded machine,
# was 51.5 s (mingw-x86_64's `60000000 1` under `prlimit --as`, at a load of
# up to 32, which stretches CPU time itself; docs/measurements.md); 180 s
# keeps a margin of more than three times. A hang fails the suite, which
# stops there: a later run would most likely hang the same way.
cpu=180
watch=$(dirname "$0")/watch.sh
exec {say}>&1  # the suite's own output, also from a pipeline or $(...)

# limited WHAT COMMAND...: COMMAND under watch.sh, its status its own; a hang
# is reported, named WHAT.
limited() {
  local what=$1 status ended used
  shift
  rm -f "$tmp/ended"
  bash "$watch" -t "$cpu" -r "$tmp/ended" "${wine[@]}" "$@"
  status=$?
  [[ -s $tmp/ended ]] || return "$status"
  read -r ended used <"$tmp/ended"
  case $ended in
    spun) echo "FAIL $what: spun: ended by its CPU limit of $cpu s, having" \
      "used $used ms" ;;
    waited) echo "FAIL $what: waited: ended once it had used no CPU and" \
      "moved no byte for ${STILL:-60} s" ;;
    *) echo "FAIL $what: killed by a SIGKILL from outside the suite, having" \
      "used $used ms of CPU" ;;
  esac >&"$say"
  : >"$tmp/hung"
  return "$status"
}

# Whether a run hung: it is reported as such, and nothing more of it compared.
hung() { [[ -e $tmp/hung ]]; }

# Called before each run: after a hang, no run starts.
stop_at_hang() {
  if [[ -e $tmp/hung ]]; then
    echo "the suite stops at its first hang" >&"$say"
    exit 1
  fi
}

# Wine's server must outlive each run: one that a run started under its
# limits would fail under them itself. So the prefix is set up first, and its
# server left to stop, which writes the prefix out; then a server is started
# for the whole suite. A prefix is set up, and started with each new server,
# by programs of its own sessions (services.exe, rundll32.exe), which a run
# may wait for: so every Wine program of the prefix but its server counts as
# each run's own (-w).
wine=()
if [[ ${emulator[0]##*/} == wine* ]]; then
  wine=(-w)
  limited 'the Wine prefix set-up' wineboot --init >"$tmp/wineboot" 2>&1
  stop_at_hang
  limited 'the Wine prefix set-up' wineserver -w
  stop_at_hang
  if [[ ! -s $WINEPREFIX/system.reg ]]; then
    echo "FAIL the Wine prefix set-up: no system.reg; wineboot said:"
    head -20 "$tmp/wineboot"
    exit 1
  fi
  wineserver -p
fi

# This toolchain's line end. The first start of an emulator may set itself up
# and say so on stderr.
limited 'the first start of expect' "${emulator[@]}" "$expect" line '' \
  >"$tmp/eol" 2>/dev/null

# run INPUT [PREFIX...]: the output, errors and status of one run in $tmp.
run() {
  local input=$1
  shift
  stop_at_hang
  printf '%s' "$input" | limited "'${input%$'\n'}'" "$@" "$primsor" \
    >"$tmp/out" 2>"$tmp/err"
  echo $? >"$tmp/status"
}

# same WHAT WANT GOT: compares two files, showing line ends as well.
same() {
  cmp -s "$2" "$3" && return 0
  echo "FAIL $1"
  diff -u <(cat -A "$2") <(cat -A "$3") | head -20
  failed=1
  return 1
}

status() {
  printf '%s\n' "$1" >"$tmp/want-status"
  same "$2: status" "$tmp/want-status" "$tmp/status"
}

# line TEXT: TEXT and this toolchain's line end.
line() {
  printf '%s' "$1"
  cat "$tmp/eol"
}

# seeded N M T0 T1: what a run of N M that read its clock between T0 and T1
# printed, when it printed $tmp/out or the start of it. The helper always
# prints something, so a start of it that failed or printed nothing is the
# emulator's own and is tried once more; what it said shows if that fails too.
seeded() {
  for _ in 1 2; do
    stop_at_hang  # a start that hung is not tried again
    if limited "expect $*" "${emulator[@]}" "$expect" "$@" "$tmp/out" \
      >"$tmp/seeded" \
      2>"$tmp/seeded-err" && [[ -s $tmp/seeded ]]; then
      cat "$tmp/seeded"
      return 0
    fi
  done
  echo "FAIL expect $*: failed twice" >&2
  head -5 "$tmp/seeded-err" >&2
  return 1
}

# whole N M [PREFIX...]: a valid run; its seed is the second it read the clock
# in.
whole() {
  local t0 t1 n=$1 m=$2
  shift 2
  (($#)) || set -- "${emulator[@]}"
  t0=$(date +%s)
  run "$n $m"$'\n' "$@"
  t1=$(date +%s)
  hung && return
  seeded "$n" "$m" "$t0" "$t1" >"$tmp/want"
  same "$n x $m" "$tmp/want" "$tmp/out"
  : >"$tmp/none"
  same "$n x $m: errors" "$tmp/none" "$tmp/err"
  status 0 "$n x $m"
}

# refused INPUT PROMPTS MESSAGE [PREFIX...]: one error line and status 1.
refused() {
  local input=$1 prompts=$2 message=$3
  local name="'${input%$'\n'}'"
  shift 3
  run "$input" "$@"
  hung && return
  printf '%s' "$prompts" >"$tmp/want"
  same "$name: output" "$tmp/want" "$tmp/out"
  line "hiba: $message" >"$tmp/want"
  same "$name: errors" "$tmp/want" "$tmp/err"
  status 1 "$name"
}

# most_rows N: N empty rows, the row table a 32-bit build's largest, 2 GiB,
# whose run would take minutes to print them all; so only its start is read,
# the prompts and then line ends and no error, and then the reader goes and
# the run ends by SIGPIPE. A machine that cannot give the run its table skips
# the case, saying why.
most_rows() {
  local name="'$1 0'" kib want=1000 k eol
  kib=$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo)
  if ((${kib:-0} < 3 * 1024 * 1024)); then
    echo "SKIP $name: its row table takes 2 GiB, and this machine has" \
      "${kib:-an unknown number of} KiB available"
    return
  fi
  stop_at_hang
  printf '%s 0\n' "$1" | limited "$name" "${emulator[@]}" "$primsor" \
    2>"$tmp/err" | head -c "$want" >"$tmp/out"
  echo "${PIPESTATUS[1]}" >"$tmp/status"
  hung && return
  {
    printf '%s' "$nm"
    eol=$(wc -c <"$tmp/eol")
    for ((k = ${#nm}; k < want; k += eol)); do
      cat "$tmp/eol"
    done
  } | head -c "$want" >"$tmp/want"
  same "$name: the first $want bytes" "$tmp/want" "$tmp/out"
  : >"$tmp/none"
  same "$name: errors" "$tmp/none" "$tmp/err"
  status 141 "$name"
}

# full: standard output on a device with no room left.
full() {
  stop_at_hang
  printf '2 3\n' | limited "'2 3' on /dev/full" "${emulator[@]}" "$primsor" \
    >/dev/full 2>"$tmp/err"
  echo $? >"$tmp/status"
  hung && return
  line 'hiba: a kimenet nem irhato' >"$tmp/want"
  same 'full output: errors' "$tmp/want" "$tmp/err"
  status 1 'full output'
}

n='kerem n-t: '
nm='kerem n-t: kerem m-t: '
memory='a matrix nem fer el a memoriaban'

if [[ ${ONLY:-} != faults ]]; then
  whole 2 3
  whole 1 1
  whole 7 5
  whole 3 0
  whole 0 4
  whole 2 40000

  refused $'abc\n' "$n" 'n nem egesz szam' "${emulator[@]}"
  refused '' "$n" 'n nem egesz szam' "${emulator[@]}"
  refused $'-1\n' "$n" 'n nem lehet negativ' "${emulator[@]}"
  refused $'2147483648\n' "$n" 'n tul nagy' "${emulator[@]}"
  refused $'3x\n' "$nm" 'm nem egesz szam' "${emulator[@]}"
  refused $'0 -2147483649\n' "$nm" 'm nem lehet negativ' "${emulator[@]}"
  refused $'2147483647 2147483647\n' "$nm" "$memory" "${emulator[@]}"
  if [[ -n ${FAKE_MEMORY_LIB:-} ]]; then
    fake=("${emulator[@]}" -E LD_PRELOAD="$FAKE_MEMORY_LIB")
    # A machine of just over 4 GiB, whose size in bytes a 32-bit long cannot
    # hold, holds a 4 MB matrix.
    whole 1000 1000 "${fake[@]}" \
      -E FAKE_MEMORY=$((4 * 1024 * 1024 * 1024 + 1024 * 1024))
    # A machine whose size cannot be told refuses nothing for it.
    whole 2 3 "${fake[@]}" -E FAKE_MEMORY=fail
  elif [[ -n ${NO_PRELOAD:-} ]]; then
    echo "SKIP the machines of a faked size: $NO_PRELOAD"
  fi
  if [[ $(limited 'expect bits' "${emulator[@]}" "$expect" bits) == 32* ]]; then
    # The vectors' limits: a row of the most cells that they index passes
    # the check (this input makes no row); the most rows that the row table
    # indexes pass it and are printed; one cell, or one row, beyond is
    # refused.
    whole 0 536870911
    refused $'1 536870912\n' "$nm" "$memory" "${emulator[@]}"
    most_rows 178956970
    refused $'178956971 0\n' "$nm" "$memory" "${emulator[@]}"
  fi
fi

# Matrices that the memory check lets pass but the address space cannot hold,
# so that they fail part-way; where the emulator cannot limit its guest's
# address space, they are skipped, saying why.
if ((${#small[@]})); then
  refused $'50000 50000\n' "$nm" "$memory" "${small[@]}"
  refused $'60000000 1\n' "$nm" "$memory" "${small[@]}"
else
  echo "SKIP '50000 50000' and '60000000 1' in a small address space:" \
    "${NO_GUEST_SPACE:-no small emulator is named}"
fi

full

# A device that fills up part-way through a tall matrix (row 11 with LF line
# ends, row 9 with CR LF, counted from 0): exactly the bytes that fit, nothing
# sent again, and the error.
limit=100
t0=$(date +%s)
# The write past the limit fails instead; this is the suite's last run.
trap '' XFSZ
run $'100000 3\n' prlimit --fsize=$limit "${emulator[@]}"
t1=$(date +%s)
stop_at_hang
seeded 100000 3 "$t0" "$t1" | head -c $limit >"$tmp/want"
same 'filled device: output' "$tmp/want" "$tmp/out"
line 'hiba: a kimenet nem irhato' >"$tmp/want"
same 'filled device: errors' "$tmp/want" "$tmp/err"
status 1 'filled device'

stop_at_hang
exit $failed
