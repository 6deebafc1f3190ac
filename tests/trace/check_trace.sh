#!/bin/sh
# Runs the traced session and checks one line per call with the texts that crossed.
set -eu
program=$1; trace_dir=$2; standin=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
file=$work/session.trace
# The human-readable form.
LD_LIBRARY_PATH="$trace_dir" VQLINK_TRACE_LIBRARY="$standin" VQLINK_TRACE_FILE="$file" VQLINK_TRACE_FORMAT=text \
    "$program" "$standin"
cat "$file"
expect() { grep -q -- "$1" "$file" || { echo "missing trace line: $1" >&2; exit 1; }; }
expect ' h=0 add type=2 handle=[0-9]* "PXI0::1::INSTR" -> 0$'
expect ' model 0x12000101 -> 0$'
expect ' strout bytes=10 "\*RST;\*CLS\\n" -> 0$'
expect ' send flag=1 "\*IDN?" -> 0$'
expect ' receive format=%255s "VQAR,VQ7312,PXI,1.0" -> 0$'
expect ' remove -> 0$'
test "$(grep -c ' -> ' "$file")" -ge 6
# The replayable form: a header, then one JSON object per call with its texts and results.
file=$work/session.jsonl
LD_LIBRARY_PATH="$trace_dir" VQLINK_TRACE_LIBRARY="$standin" VQLINK_TRACE_FILE="$file" "$program" "$standin"
cat "$file"
expect '^{"vqlink_trace":1,"id":"[0-9a-f]\{16\}","created":"20[0-9-]*T[0-9:.]*Z","library":"'"$standin"'"}$'
expect '^{"n":2,"op":"add","h":[0-9]*,"resource":"PXI0::1::INSTR","type":2,"status":0,"t":"'
expect '"op":"model","h":[0-9]*,"value":301990145,'
expect '"op":"strout","h":[0-9]*,"command":"\*RST;\*CLS\\n","status":0,'
expect '"op":"send","h":[0-9]*,"flag":1,"command":"\*IDN?","status":0,'
expect '"op":"receive","h":[0-9]*,"flag":1,"format":"%255s","reply":"VQAR,VQ7312,PXI,1.0","status":0,'
expect '"op":"remove","h":[0-9]*,"status":0,'
echo "trace ok"
