#!/bin/sh
# Runs every fuzz target of the fuzz build for FUZZ_SECONDS seconds, FUZZ_JOBS of them at a time,
# and fails when one of them found a crash, a leak, a sanitizer report or a hang.
#   FUZZ_BUILD=build-fuzz  the fuzz build, holding bin/fuzz_NAME
#   FUZZ_SECONDS=60        how long each target runs
#   FUZZ_JOBS=2            targets at once
#   FUZZ_TARGETS="a b"     only these targets (default: every fuzz/NAME.cpp)
# A target's run lives in FUZZ_BUILD/runs/NAME/: its log, the inputs it found (corpus/) and the
# input of a finding (artifacts/). The seed corpus fuzz/corpus/NAME/ is only read.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${FUZZ_BUILD:-$root/build-fuzz}" && pwd)
seconds=${FUZZ_SECONDS:-60}
jobs=${FUZZ_JOBS:-2}
# An input that runs this long is a hang: every run of a target ends on the simulated clock.
input_timeout=30

# One target, run in its own directory; its exit code is left in the file rc.
run_one() {
  name=$1
  run=$build/runs/$name
  rm -rf "$run"
  mkdir -p "$run/corpus" "$run/artifacts"
  # The door of each input writes a sample BBS and removes it again: on a memory file system
  # that costs nothing, on a disk it costs the directory removals.
  scratch=$(mktemp -d /dev/shm/veluna-fuzz-XXXXXX 2>/dev/null || mktemp -d "$run/tmp-XXXXXX")
  dict=
  [ -f "$root/fuzz/$name.dict" ] && dict=-dict=$root/fuzz/$name.dict
  rc=0
  (cd "$run" && TMPDIR=$scratch ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$build/bin/fuzz_$name" -max_total_time="$seconds" -timeout="$input_timeout" -print_final_stats=1 \
    -artifact_prefix=artifacts/ ${dict:+"$dict"} corpus "$root/fuzz/corpus/$name" >log 2>&1) || rc=$?
  rm -rf "$scratch"
  echo "$rc" >"$run/rc"
}

if [ "${1:-}" = --one ]; then
  run_one "$2"
  exit 0
fi

targets=${FUZZ_TARGETS:-$(cd "$root/fuzz" && ls *.cpp | sed 's/\.cpp$//')}
for name in $targets; do
  if [ ! -x "$build/bin/fuzz_$name" ]; then
    echo "fuzz: $build/bin/fuzz_$name is missing; build first (make fuzz)" >&2
    exit 1
  fi
done

echo "fuzz:" $targets "($seconds s each, $jobs at a time)"
printf '%s\n' $targets | xargs -P "$jobs" -I{} sh "$0" --one {}

failed=0
for name in $targets; do
  run=$build/runs/$name
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$run/log")
  per_second=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$run/log")
  if [ "$(cat "$run/rc")" = 0 ]; then
    echo "fuzz: $name clean: ${executions:-?} inputs, ${per_second:-?}/s"
  else
    failed=1
    echo "fuzz: $name FOUND A FAULT (exit code $(cat "$run/rc")); input in $run/artifacts/, log $run/log:"
    grep -E -A30 '^==[0-9]+==|runtime error|^SUMMARY|deadly signal|ALARM|out-of-memory' "$run/log" | head -60
  fi
done
exit "$failed"
