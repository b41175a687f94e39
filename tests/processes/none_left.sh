#!/bin/sh
# Runs after every other test: no process that a test started (marked VELUNA_TEST_RUN=$1 in its
# environment) may still be running. Those found are named, killed, and fail the run.
mark="VELUNA_TEST_RUN=$1"
left=0
for environ in /proc/[0-9]*/environ; do
  pid=${environ#/proc/}
  pid=${pid%/environ}
  [ "$pid" = "$$" ] && continue
  if { tr '\000' '\n' < "$environ"; } 2>/dev/null | grep -qxF "$mark"; then
    echo "still running after the tests: $pid $({ tr '\000' ' ' < "/proc/$pid/cmdline"; } 2>/dev/null)"
    kill -9 "$pid" 2>/dev/null
    left=$((left + 1))
  fi
done
[ "$left" = 0 ] && echo "no test process left"
[ "$left" = 0 ]
