#!/bin/sh
# The bench table merges a figure's rows, shows its peer and says whether each target is met:
#   bench_table_test.sh TABLE ROWS EXPECTED
# Passes when TABLE, given the lines of ROWS, prints exactly the lines of EXPECTED.
table=$1 rows=$2 expected=$3
got=$(sh "$table" < "$rows")
if [ "$got" != "$(cat "$expected")" ]; then
  echo "the table printed:"
  echo "$got"
  echo "expected:"
  cat "$expected"
  exit 1
fi
