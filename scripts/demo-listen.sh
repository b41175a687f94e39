#!/bin/sh
# Runs the paging door against a fresh sample BBS with the caller on a TCP connection: the sysop's
# console stays in this terminal, and the caller calls in from another one with
#   telnet 127.0.0.1 2323      (a line at a time; Ctrl-] then "mode character" for single keys)
#   socat -,rawer tcp:127.0.0.1:2323   (single keys)
#   BUILD=build  the build directory holding bin/veluna and bin/veluna-mkbbs
#   DEMO_DIR     where the sample BBS goes (default: the build directory's demo/, rewritten on every run)
#   LISTEN       the address to wait on (default: 127.0.0.1:2323)
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
listen=${LISTEN:-127.0.0.1:2323}
password=LANTERN
for program in veluna veluna-mkbbs; do
  if [ ! -x "$build/bin/$program" ]; then
    echo "demo: $build/bin/$program is missing; build first (make all)" >&2
    exit 1
  fi
done
build=$(cd "$build" && pwd)
demo=${DEMO_DIR:-$build/demo}
mkdir -p "$demo"
demo=$(cd "$demo" && pwd)

"$build/bin/veluna-mkbbs" --door="$build/bin/veluna" --remote=38400 --emergency-password="$password" "$@" "$demo" >/dev/null
. "$demo/env.sh"

host=${listen%:*}
port=${listen##*:}
cat <<TEXT
The sample BBS is in $demo. The door waits for one caller on $listen:
  call in from another terminal with   telnet $host $port
The caller types the reason; at this console the sysop answers the page with C (Esc ends the
chat). The emergency password is $password.
Logs afterwards: ${RA}RA1.LOG and $demo/DOOR/VELUNA.LOG
Press Enter to start.
TEXT
read -r _

cd "$SAMPLE_NODE_DIR"
set +e
VELUNA_LINE="listen:$listen" VELUNA_CONSOLE=tty "$SAMPLE_DOOR"
code=$?
echo "veluna ended with exit code $code"
