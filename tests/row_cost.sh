#!/bin/bash
# What rows cost as the running primsor's heap lays them out, against what
# its memory check lets through, in a real memory cgroup: for a program that
# no preload reaches, a cgroup is the one way to give it a machine of a
# chosen size.
# Usage: row_cost.sh PRIMSOR
# For each row length: two runs with no limit of their own give a row's cost,
# the growth of the cgroup's peak over the rows added; then the most rows let
# through in a cgroup of 256 MiB are found by halving, where the 4 MiB that
# the check keeps beside the rows leave them 98%. Each run must end whole,
# status 0, or be refused at once with the memory message, never be killed;
# and those let through must be at least 95% of what the cgroup holds at the
# measured cost. What a run prints is checked elsewhere: here it goes to
# /dev/null. Needs cgroup v1, or v2 with the memory controller given to the
# cgroups below this one, and a kernel that keeps a cgroup's peak; without
# them it skips, status 77.
set -u
primsor=$1 limit=$((256 << 20))
watch=$(dirname "$0")/watch.sh
tmp=$(mktemp -d)
cg=''
trap 'end_cgroup; rm -rf "$tmp"' EXIT

skip() {
  echo "SKIP: $*"
  exit 77
}

# The test's own memory cgroup, found as primsor finds its own: the first
# mount of a hierarchy that holds the memory controller, cgroup v1's or v2's,
# under whose root the path that /proc/self/cgroup gives shows; sets own to
# its folder and version to 1 or 2, or own to nothing.
find_own() {
  local v1 v2 root point type super path
  v1=$(awk -F: '$2 ~ /(^|,)memory(,|$)/ { print $3 }' /proc/self/cgroup)
  v2=$(sed -n 's/^0:://p' /proc/self/cgroup)
  own=''
  # mountinfo: ID PARENT MAJOR:MINOR ROOT POINT OPTIONS [TAGS] - TYPE SOURCE
  # SUPER-OPTIONS.
  while read -r root point type super; do
    path=''
    if [[ $type == cgroup && ,$super, == *,memory,* ]]; then
      path=$v1 version=1
    elif [[ $type == cgroup2 ]] &&
      grep -qw memory "$point/cgroup.controllers" 2>/dev/null; then
      path=$v2 version=2
    fi
    [[ $root == / ]] && root=''
    if [[ -n $path && ($path == "$root" || $path == "$root"/*) ]]; then
      own=$point${path#"$root"}
      own=${own%/}
      return
    fi
  done < <(awk '{ for (i = 7; i < NF && $i != "-"; i++) {}
    if ($i == "-") print $4, $5, $(i + 1), $(i + 3) }' /proc/self/mountinfo)
}

find_own
[[ -n $own ]] || skip "no memory cgroup of this test's own: no cgroup v1" \
  "memory hierarchy, nor a cgroup v2 one with the memory controller, shows it"
if ((version == 1)); then
  max=memory.limit_in_bytes swap=memory.memsw.limit_in_bytes
  peak=memory.max_usage_in_bytes kills=memory.oom_control
else
  max=memory.max swap=memory.swap.max peak=memory.peak kills=memory.events
  grep -qw memory "$own/cgroup.subtree_control" 2>/dev/null ||
    skip "cgroup v2 does not give the memory controller to the cgroups" \
      "below $own"
fi
mkdir "$own/primsor-rows-$$" 2>/dev/null ||
  skip "no cgroup can be made in $own"
[[ -e $own/primsor-rows-$$/$peak ]]
kept=$?
rmdir "$own/primsor-rows-$$"
((kept == 0)) || skip "this kernel's cgroups keep no $peak"

# Ends what is left in the run's cgroup and removes it; the kernel lets a
# cgroup go only once its last process has been reaped.
end_cgroup() {
  [[ -n $cg ]] || return 0
  until rmdir "$cg" 2>/dev/null; do
    xargs -r kill -9 <"$cg/cgroup.procs" 2>/dev/null
    sleep 0.1
  done
  cg=''
}

# ran N M [LIMIT]: one run in a new cgroup, with LIMIT bytes or none, ended
# by watch.sh if it hangs; sets status, killed (the cgroup's OOM kills) and
# high (its peak). A hang fails the test.
ran() {
  cg=$own/primsor-rows-$$
  mkdir "$cg" || exit 1
  # With swap limited too where the kernel counts it, so that a count that
  # is too low cannot pass by swapping.
  if (($# > 2)); then
    echo "$3" >"$cg/$max" || exit 1
    if [[ -e $cg/$swap ]]; then
      echo "$( ((version == 1)) && echo "$3" || echo 0)" >"$cg/$swap" || exit 1
    fi
  fi
  rm -f "$tmp/ended"
  printf '%s %s\n' "$1" "$2" |
    bash "$watch" -t 180 -r "$tmp/ended" sh -c \
      'echo $$ >"$1/cgroup.procs" && exec "$2"' sh "$cg" "$primsor" \
      >/dev/null 2>"$tmp/err"
  status=$?
  killed=$(awk '$1 == "oom_kill" { print $2 }' "$cg/$kills")
  high=$(cat "$cg/$peak")
  end_cgroup
  # A SIGKILL, which the OOM killer sends, watch.sh reports too: that run is
  # a failure, said below, and no hang.
  if [[ -s $tmp/ended && $(cat "$tmp/ended") != killed* ]]; then
    echo "FAIL '$1 $2': hung: $(cat "$tmp/ended")"
    exit 1
  fi
}

failed=0
printf '%8s %12s %10s %10s %7s\n' m 'row cost' 'let pass' holds share
for m in 1 4 8 37 45 100 1003 4095 6550 32764 33000; do
  # Rows that take a quarter and a half of the limit at the least that a row
  # can cost, its cells and its vector.
  guess=$((4 * m + 24))
  n1=$((limit / 4 / guess)) n2=$((limit / 2 / guess))
  peaks=()
  for n in "$n1" "$n2"; do
    ran "$n" "$m"
    if ((status != 0 || killed != 0)); then
      echo "FAIL '$n $m' with no limit of its own: status $status, $killed" \
        "OOM kills, and it said: $(head -c 200 "$tmp/err")"
      exit 1
    fi
    peaks+=("$high")
  done
  p1=${peaks[0]} p2=${peaks[1]}
  fits=0 over=$((limit / guess + 1))
  while ((over - fits > 1)); do
    n=$(((fits + over) / 2))
    ran "$n" "$m" "$limit"
    if ((status == 0 && killed == 0)); then
      fits=$n
    elif ((status == 1 && killed == 0)) &&
      [[ $(cat "$tmp/err") == 'hiba: a matrix nem fer el a memoriaban' ]]; then
      over=$n
    else
      echo "FAIL '$n $m' in $((limit >> 20)) MiB: status $status, $killed" \
        "OOM kills, and it said: $(head -c 200 "$tmp/err")"
      failed=1
      over=$n
    fi
  done
  # What the cgroup holds: its limit less what a run takes beyond its rows,
  # at the cost of a row.
  read -r cost holds share < <(awk -v n1="$n1" -v n2="$n2" -v p1="$p1" \
    -v p2="$p2" -v l="$limit" -v f="$fits" 'BEGIN {
      c = (p2 - p1) / (n2 - n1); h = (l - (p1 - n1 * c)) / c
      printf "%.2f %d %.4f\n", c, h, f / h }')
  printf '%8s %12s %10s %10s %7s\n' "$m" "$cost" "$fits" "$holds" "$share"
  if awk -v s="$share" 'BEGIN { exit !(s < 0.95) }'; then
    echo "FAIL m = $m: $fits rows let through, $share of the $holds that" \
      "$((limit >> 20)) MiB holds at $cost bytes a row"
    failed=1
  fi
done
exit $failed
