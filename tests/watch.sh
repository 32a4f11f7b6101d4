#!/bin/bash
# Runs a command to its end, or ends it when it hangs.
# Usage: watch.sh [-t CPU] [-r REPORT] [-w] COMMAND...
#
# A hang either spins or waits, and each is told by what it does, never by
# how long it took:
# - One that spins is ended by its CPU time: past CPU seconds (-t; none
#   without it) it gets SIGXCPU, and SIGKILL 5 s later should that be caught.
# - One that waits, for input or for a reader, uses no CPU and moves no byte
#   through its system calls. It is ended once the command and every process
#   it started have done neither for STILL seconds (60 unless the environment
#   says otherwise). No busy machine keeps a runnable process off the CPU that
#   long: Linux gives each one a turn within its scheduling period, well under
#   a second even at a load of dozens, and a CPU quota lets its group run in
#   every period (100 ms by default). So a run that is working, however
#   slowly, goes on.
#   Under Wine, -w counts as the command's own every Wine process of its
#   prefix (WINEPREFIX) but the prefix's server, which stirs when idle: a
#   prefix's first start sets it up in programs of their own sessions, and
#   waits for them.
#
# The command's standard streams are this script's, and so is its status.
# When a limit ended it, or a SIGKILL from elsewhere, REPORT gets one line:
# "spun MS", "waited MS" or "killed MS", MS being the CPU it had used, in ms.
# With WATCH_LOG naming a file, each run adds a line to it: its CPU in ms, its
# wall time in ms, and the command; so the most that correct runs take can be
# measured. Progress is read from /proc: Linux only.
set -u
export LC_ALL=C  # the decimal point of `times`
cpu=0 report=/dev/null still=${STILL:-60} prefix=''
while getopts t:r:w o; do
  case $o in
    t) cpu=$OPTARG ;;
    r) report=$OPTARG ;;
    w) prefix=WINEPREFIX=${WINEPREFIX:-$HOME/.wine} ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkfifo "$tmp/nap"
exec {nap}<>"$tmp/nap"  # never written: a read of it sleeps without a fork

# reaped: the CPU, in ms, that this shell's children have used once reaped,
# from the second line of `times`, user and system as MmS.sss each.
children_ms() {
  local u s
  times >"$tmp/times"
  { read -r _ && read -r u s; } <"$tmp/times"
  reaped=$(($(ms "$u") + $(ms "$s")))
}
ms() {
  local t=${1%s} m
  m=${t%%m*} t=${t#*m}
  echo $((10#$m * 60000 + 10#${t%.*} * 1000 + 10#${t#*.}))
}

# seen: what the processes of session $1 have done so far, their CPU time
# and the bytes they read and wrote, as one word; pids: those processes. The
# command has a session of its own, which its processes keep though they
# leave it as children: Wine starts each program by a double fork, so that it
# is no child of the one that started it. With -w, the prefix's processes too.
sample() {
  local f line parts p t k v run env
  seen='' pids=()
  for f in /proc/[0-9]*/stat; do
    read -r line 2>/dev/null <"$f" || continue
    parts=(${line##*) })  # state, parent, group, session, ...
    p=${f#/proc/} p=${p%/stat}
    if [[ ${parts[3]} != "$1" ]]; then
      [[ -n $prefix ]] || continue
      line=${line#* (} line=${line%%) *}  # its name
      [[ $line == *.exe || ($line == wine* && $line != wineserver*) ]] ||
        continue
      mapfile -d '' -t env 2>/dev/null <"/proc/$p/environ"
      for k in "${env[@]}" ''; do [[ $k == "$prefix" ]] && break; done
      [[ -n $k ]] || continue
    fi
    pids+=("$p")
    seen+=" $p"
    for t in "/proc/$p/task/"*/schedstat; do # each thread's ns on the CPU
      read -r run _ 2>/dev/null <"$t" && seen+=":$run"
    done
    while read -r k v; do
      [[ $k == [rw]char: ]] && seen+=":$v"
    done 2>/dev/null <"/proc/$p/io"
  done
}

children_ms
before=$reaped
began=${EPOCHREALTIME/./}
[[ -n $prefix ]] && export "$prefix"  # the prefix's processes tell it so
(
  if ((cpu)); then
    # The soft end first: a hard one below it is refused.
    ulimit -S -t "$cpu" && ulimit -H -t $((cpu + 5)) || exit 125
  fi
  exec setsid "$@"  # not a group's leader, so the same process
) 0<&0 &
pid=$!
# The shell's word on how its job ended is not the command's to print.
exec 2>/dev/null

ended='' last='' since=$SECONDS next=0
while read -r stat 2>/dev/null <"/proc/$pid/stat"; do
  stat=${stat##*) }
  [[ ${stat%% *} == Z ]] && break
  if ((SECONDS >= next)); then
    next=$((SECONDS + 5))  # a look at every process costs milliseconds
    sample "$pid"
    if [[ $seen != "$last" ]]; then
      last=$seen since=$SECONDS
    elif ((SECONDS - since >= still)); then
      ended=waited
      kill -KILL "${pids[@]}" 2>/dev/null
      break
    fi
  fi
  read -rt 0.1 -u "$nap" _
done
wait "$pid"
status=$?
children_ms
used=$((reaped - before))

# SIGXCPU comes from the CPU limit alone; past the limit's soft end, any end
# is its own, at the hard end too.
if [[ -z $ended ]] && ((cpu)) && ((status == 128 + 24 || used >= cpu * 1000)); then
  ended=spun
elif [[ -z $ended ]] && ((status == 128 + 9)); then
  ended=killed
fi
[[ -n $ended ]] && echo "$ended $used" >"$report"
if [[ -n ${WATCH_LOG:-} ]]; then
  echo "$used $(((${EPOCHREALTIME/./} - began) / 1000)) $*" >>"$WATCH_LOG"
fi
exit "$status"
