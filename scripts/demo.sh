#!/bin/sh
# Runs the paging door in this terminal against a fresh sample BBS, with you as a local caller on
# the sysop's keyboard: type a reason, watch the page (answer it with C, or let it run out), then
# try the menu, the emergency page and quit.
#   BUILD=build  the build directory holding bin/veluna and bin/veluna-mkbbs
#   DEMO_DIR     where the sample BBS goes (default: the build directory's demo/, rewritten on every run)
set -eu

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
mkdir -p "$demo"
demo=$(cd "$demo" && pwd)

"$build/bin/veluna-mkbbs" --door="$build/bin/veluna" --emergency-password="$password" "$@" "$demo" >/dev/null
. "$demo/env.sh"

cat <<TEXT
The sample BBS is in $demo; you are its caller, at the sysop's keyboard.
  - type a reason and Enter (Esc leaves at once)
  - while the bar grows: C answers the page and opens the chat (Esc ends the chat),
    Esc stops the page; Scroll Lock mutes the tune
  - the menu: cursor keys or 8/2 and Enter; the emergency password is $password
Logs afterwards: ${RA}RA1.LOG and $demo/DOOR/VELUNA.LOG
Press Enter to start.
TEXT
read -r _

cd "$SAMPLE_NODE_DIR"
set +e
VELUNA_CONSOLE=tty "$SAMPLE_DOOR"
code=$?
echo "veluna ended with exit code $code"
