#!/bin/sh
# Runs the traced session and checks one line per call with the texts that crossed.
set -eu
program=$1; trace_dir=$2; standin=$3
file=$(mktemp)
trap 'rm -f "$file"' EXIT
LD_LIBRARY_PATH="$trace_dir" VQLINK_TRACE_LIBRARY="$standin" VQLINK_TRACE_FILE="$file" "$program" "$standin"
cat "$file"
expect() { grep -q -- "$1" "$file" || { echo "missing trace line: $1" >&2; exit 1; }; }
expect ' h=0 add type=2 handle=[0-9]* "PXI0::1::INSTR" -> 0$'
expect ' model 0x12000101 -> 0$'
expect ' strout bytes=10 "\*RST;\*CLS\\n" -> 0$'
expect ' send flag=1 "\*IDN?" -> 0$'
expect ' receive format=%255s "VQAR,VQ7312,PXI,1.0" -> 0$'
expect ' remove -> 0$'
test "$(grep -c ' -> ' "$file")" -ge 6
echo "trace ok"
