#!/bin/sh
# Runs the paging door in this terminal against a fresh sample BBS.
#   demo.sh            you are a local caller on the sysop's keyboard
#   demo.sh --listen   the caller calls in over telnet from another terminal; the sysop's console
#                      stays here:  telnet 127.0.0.1 2323  (the door's telnet layer puts the
#                      client in character mode; the caller's terminal is taken to speak UTF-8)
# Further arguments go to veluna-mkbbs.
#   BUILD=build  the build directory holding bin/veluna and bin/veluna-mkbbs
#   DEMO_DIR     where the sample BBS goes (default: the build directory's demo/); made afresh on
#                every run, so it is empty or holds the sample of an earlier run
#   LISTEN       the address to wait on with --listen (default: 127.0.0.1:2323)
set -eu

listen=
if [ "${1:-}" = --listen ]; then
  shift
  listen=${LISTEN:-127.0.0.1:2323}
fi
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
password=LANTERN
for program in veluna veluna-mkbbs; do
  if [ ! -x "$build/bin/$program" ]; then
    echo "demo: $build/bin/$program is missing; build first (make all)" >&2
    exit 1
  fi
done
build=$(cd "$build" && pwd)
demo=${DEMO_DIR:-$build/demo}
# Every run starts from a fresh sample: what the last run changed (a page switched off, logs,
# the caller's record) goes with the old one. A directory that holds no sample is left alone.
if [ -e "$demo/env.sh" ]; then
  rm -rf "$demo"
elif [ -d "$demo" ] && [ -n "$(ls -A "$demo")" ]; then
  echo "demo: $demo holds no sample BBS of an earlier run; name an empty DEMO_DIR" >&2
  exit 1
fi
mkdir -p "$demo"
demo=$(cd "$demo" && pwd)

if [ -n "$listen" ]; then
  set -- --remote=38400 "$@"
fi
"$build/bin/veluna-mkbbs" --door="$build/bin/veluna" --emergency-password="$password" "$@" "$demo" >/dev/null
. "$demo/env.sh"

if [ -n "$listen" ]; then
  cat <<TEXT
A fresh sample BBS is in
  $demo
The door waits for one caller on $listen.
Call in from another terminal with
  telnet ${listen%:*} ${listen##*:}
The caller types the reason; here, at the sysop's console, C answers the page
(Esc ends the chat). The emergency password is $password.
TEXT
else
  cat <<TEXT
A fresh sample BBS is in
  $demo
You are its caller, at the sysop's keyboard:
  - type a reason and Enter (Esc leaves at once)
  - while the bar grows: C answers the page and opens the chat (Esc ends the
    chat), Esc stops the page; Scroll Lock mutes the tune (F12 in a terminal)
  - the menu: cursor keys or 8/2 and Enter; the emergency password is $password
TEXT
fi
if [ "$(tput cols 2>/dev/null || echo 80)" -lt 80 ]; then
  echo "This terminal is narrower than 80 columns: make it wider to see the door."
fi
cat <<TEXT
The logs, afterwards:
  ${RA}RA1.LOG
  $demo/DOOR/VELUNA.LOG
Press Enter to start.
TEXT
read -r _

cd "$SAMPLE_NODE_DIR"
set +e
if [ -n "$listen" ]; then
  VELUNA_LINE="listen:$listen,telnet,utf8" VELUNA_CONSOLE=tty "$SAMPLE_DOOR"
else
  VELUNA_CONSOLE=tty "$SAMPLE_DOOR"
fi
code=$?
echo "veluna ended with exit code $code"
