#!/bin/sh
# The layering check finds each kind of breach in a small tree and lets the allowed includes be:
#   check_layers_test.sh CHECK TREE EXPECTED
# Passes when CHECK ends with 1 and prints exactly the lines of EXPECTED.
check=$1 tree=$2 expected=$3
got=$(sh "$check" "$tree")
status=$?
if [ "$status" -ne 1 ]; then
  echo "the check ended with $status, not 1"
  exit 1
fi
if [ "$got" != "$(cat "$expected")" ]; then
  echo "the check printed:"
  echo "$got"
  echo "expected:"
  cat "$expected"
  exit 1
fi
