#!/bin/bash
# The most rows of M cells that PRIMSOR runs whole, status 0, alone in a new
# memory cgroup of LIMIT MiB, its standard output on OUT (default /dev/null),
# found by halving; each run in a cgroup of its own, after the shell command
# BEFORE, run in the cgroup first, which sets the state the run meets (files
# in its cache, say). Then N runs of that many rows, each said as its status
# and the OOM kills the cgroup counted. A primsor that checks the cgroup
# gives the most that its check lets through; one that does not, the most
# that the kernel lets run.
# Usage: bench/cgroup.sh PRIMSOR LIMIT M [OUT [N [BEFORE]]]   (as root,
# cgroup v1, or v2 with the memory controller delegated to this shell's
# cgroup)
set -u
primsor=$1 limit=$(($2 << 20)) m=$3 out=${4:-/dev/null} repeat=${5:-0}
before=${6:-:}

# This shell's memory cgroup, and whether it is of v2.
own=$(awk -F: '$2 ~ /(^|,)memory(,|$)/ { print $3 }' /proc/self/cgroup)
if [[ -n $own && -d /sys/fs/cgroup/memory$own ]]; then
  own=/sys/fs/cgroup/memory$own max=memory.limit_in_bytes
  kills=memory.oom_control
else
  own=/sys/fs/cgroup$(sed -n 's/^0:://p' /proc/self/cgroup)
  max=memory.max kills=memory.events
fi

# tried N: the run's status and the OOM kills, on one line. Its cgroup goes
# with the script, should that be stopped part-way.
cg=$own/primsor-bench-$$
trap 'rmdir "$cg" 2>/dev/null' EXIT
tried() {
  local status
  mkdir "$cg" || exit 1
  echo "$limit" >"$cg/$max" || exit 1
  # What BEFORE leaves counts, not its status: find, say, fails on a file
  # that goes while it reads.
  sh -c 'echo $$ >"$1/cgroup.procs" && eval "$2"' sh "$cg" "$before" \
    </dev/null >/dev/null 2>&1
  printf '%s %s\n' "$1" "$m" |
    sh -c 'echo $$ >"$1/cgroup.procs" && exec "$2"' sh "$cg" "$primsor" \
      >"$out" 2>/dev/null
  status=$?
  echo "$status $(awk '$1 == "oom_kill" { print $2 }' "$cg/$kills")"
  until rmdir "$cg" 2>/dev/null; do sleep 0.1; done
}

fits=0 over=$((limit / 4 / (m > 0 ? m : 1)))
while ((over - fits > 1)); do
  n=$(((fits + over) / 2))
  r=$(tried "$n")
  if [[ ${r%% *} == 0 ]]; then fits=$n; else over=$n; fi
done
echo "$fits"
for ((k = 0; k < repeat; k++)); do tried "$fits"; done
