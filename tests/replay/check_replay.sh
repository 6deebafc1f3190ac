#!/bin/sh
# check_replay.sh SCENARIO SESSION TRACE_DIR STANDIN REPLAY_DIR REPLAY_TOOL
#
# Records the session program through the trace library in front of the stand-in, then plays
# it back through the replay library with the stand-in out of reach (only REPLAY_DIR on the
# library path). Each scenario checks one behaviour; every wait is for the program's exit.
set -eu
scenario=$1; session=$2; trace_dir=$3; standin=$4; replay_dir=$5; tool=$6
work=$(mktemp -d "${TMPDIR:-/tmp}/vqreplay-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() { echo "FAILED: $*" >&2; exit 1; }
contains() { grep -q -- "$2" "$1" || { echo "--- $1:" >&2; cat "$1" >&2; fail "no \"$2\" in $1"; }; }

# record NAME [VARIANT]: NAME.jsonl (and NAME.jsonl.blocks) and NAME.bin, the program's results.
record() {
    LD_LIBRARY_PATH="$trace_dir" VQLINK_TRACE_LIBRARY="$standin" VQLINK_TRACE_FILE="$work/$1.jsonl" \
        "$session" record "$standin" "$work/$1.bin" "${2:-same}" || fail "recording $1 exited $?"
}

# replay TRACE OUT [VARIANT...]: through the command in strict mode; sets $code, report in OUT.report.
replay() {
    trace=$1; out=$2; shift 2
    code=0
    env -u LD_LIBRARY_PATH VQSCOPE_REPLAY_LIBDIR="$replay_dir" \
        "$tool" run --report "$work/$out.report" "$trace" -- "$session" replay "$work/$out.bin" "$@" \
        >"$work/$out.out" 2>&1 || code=$?
}

case $scenario in
same)
    # Every result the program saw is byte-identical when played back without the stand-in.
    record rec
    contains rec.jsonl '"op":"blkin".*"file":"rec.jsonl.blocks","offset":'
    contains rec.jsonl '"op":"blkin".*"data":"'
    contains rec.jsonl '"op":"blkout".*"data":"'
    test -s rec.jsonl.blocks || fail "no block file"
    replay rec.jsonl a
    [ "$code" = 0 ] || { cat a.out a.report >&2; fail "strict replay exited $code"; }
    cmp rec.bin a.bin || fail "replayed results differ from the recorded ones"
    contains a.report 'summary: [0-9]* calls made, 0 mismatched, 0 refused after a mismatch, 0 recorded unused (strict mode)'
    # The library alone, configured by the environment, does the same.
    code=0
    LD_LIBRARY_PATH="$replay_dir" VQLINK_REPLAY_FILE="$work/rec.jsonl" VQLINK_REPLAY_REPORT="$work/b.report" \
        "$session" replay "$work/b.bin" || code=$?
    [ "$code" = 0 ] || fail "replay through the environment exited $code"
    cmp rec.bin b.bin || fail "results differ when configured by the environment"
    contains b.report ' 0 mismatched, 0 refused after a mismatch, 0 recorded unused (strict mode)'
    # Recorded calls the program never makes are listed, and fail strict replay.
    { cat rec.jsonl; grep '"op":"send"' rec.jsonl | tail -n 1; } >extra.jsonl
    replay extra.jsonl c
    [ "$code" = 1 ] || fail "strict replay with a recorded call left over exited $code"
    contains c.report '1 recorded call was never replayed:'
    contains c.report "  unused (trace line $(wc -l <extra.jsonl)): h=[0-9]* send flag="
    contains c.report ' 0 mismatched, 0 refused after a mismatch, 1 recorded unused (strict mode)'
    ;;
changed)
    # One other setting: the replay names that call, what was recorded and what was sent.
    record rec
    replay rec.jsonl a changed
    [ "$code" != 0 ] || fail "a changed program replayed without complaint"
    line=$(grep -n '"op":"send".*"command":"SWE:TIME' rec.jsonl | head -n 1 | cut -d: -f1)
    [ -n "$line" ] || fail "no horizontal setting in the trace"
    recorded=$(sed -n "${line}p" rec.jsonl | sed 's/.*"command":"\([^"]*\)".*/\1/')
    contains a.report 'vqlink-replay: mismatch at call [0-9]* (on handle [0-9]* (PXI0::1::INSTR), its call [0-9]*): other arguments'
    contains a.report "expected (trace line $line): send flag=0 \"$recorded\""
    contains a.report "actual: send flag=0 \"SWE:TIME"
    contains a.report "every later call on handle [0-9]* (PXI0::1::INSTR) fails with -1101"
    grep -q "actual: send flag=0 \"$recorded\"" a.report && fail "the actual command is shown as the recorded one"
    contains a.report ' 1 mismatched, [1-9][0-9]* refused after a mismatch'
    ;;
lenient)
    # A reordered program fails strict replay but runs in lenient mode with the same results.
    record rec
    replay rec.jsonl a reordered
    [ "$code" != 0 ] || fail "strict replay accepted a reordered program"
    contains a.report 'mismatch at call'
    code=0
    env -u LD_LIBRARY_PATH VQSCOPE_REPLAY_LIBDIR="$replay_dir" "$tool" run --lenient --report "$work/b.report" \
        rec.jsonl -- "$session" replay "$work/b.bin" reordered >b.out 2>&1 || code=$?
    [ "$code" = 0 ] || { cat b.out b.report >&2; fail "lenient replay exited $code"; }
    cmp rec.bin b.bin || fail "lenient results differ from the recorded ones"
    contains b.report ' 0 mismatched, .*(lenient mode)'
    # A query the recording never made has no answer, even in lenient mode.
    grep -v '"op":"receive".*"reply":"VQAR' rec.jsonl >noidn.jsonl
    code=0
    env -u LD_LIBRARY_PATH VQSCOPE_REPLAY_LIBDIR="$replay_dir" "$tool" run --lenient --report "$work/c.report" \
        noidn.jsonl -- "$session" replay "$work/c.bin" >c.out 2>&1 || code=$?
    [ "$code" != 0 ] || fail "lenient replay made up a reply"
    contains c.report 'no recorded reply to "\*IDN?"'
    ;;
broken)
    # Truncated and corrupt traces: a clear error naming the fault, never a crash.
    record rec
    size=$(wc -c <rec.jsonl)
    head -c $((size - 7)) rec.jsonl >truncated.jsonl
    sed 's/"file":"rec.jsonl.blocks"/"file":"short-blocks.jsonl.blocks"/' rec.jsonl >short-blocks.jsonl
    head -c 1000 rec.jsonl.blocks >short-blocks.jsonl.blocks
    sed 's/"data":"\(....\)/"data":"!\1/' rec.jsonl >badbase64.jsonl
    cp rec.jsonl.blocks badbase64.jsonl.blocks
    sed 's/"file":"rec.jsonl.blocks"/"file":"..\/rec.jsonl.blocks"/' rec.jsonl >escape.jsonl
    sed 's/"file":"rec.jsonl.blocks"/"file":"elsewhere.blocks"/' rec.jsonl >other.jsonl
    echo "vqlink_blocks 0000000000000000" >elsewhere.blocks
    cat rec.jsonl.blocks >>elsewhere.blocks
    sed '1s/"vqlink_trace":1/"vqlink_trace":9/' rec.jsonl >newer.jsonl
    : >empty.jsonl
    for case in "truncated:truncated (the last line has no line end)" \
                "short-blocks:runs past the end of short-blocks.jsonl.blocks" \
                "badbase64:\"data\" is not canonical base64" \
                "escape:is not a plain file name in the trace's directory" \
                "other:does not belong to this trace" \
                "newer:trace format version 9 is newer than this reader" \
                "empty:empty trace"; do
        name=${case%%:*}; message=${case#*:}
        [ -f "$name.jsonl.blocks" ] || ln -sf rec.jsonl.blocks "$name.jsonl.blocks"
        replay "$name.jsonl" "$name"
        [ "$code" = 2 ] || { cat "$name.out" >&2; fail "$name: the command exited $code, not 2"; }
        contains "$name.out" "$message"
        # The library itself, loaded by the program: every call fails, the program ends normally.
        code=0
        LD_LIBRARY_PATH="$replay_dir" VQLINK_REPLAY_FILE="$work/$name.jsonl" VQLINK_REPLAY_REPORT="$work/$name.lib" \
            "$session" replay "$work/$name.bin" || code=$?
        [ "$code" -ne 0 ] && [ "$code" -lt 128 ] || fail "$name: the program exited $code"
        contains "$name.lib" "vqlink-replay: cannot replay: .*$message"
        contains "$name.bin" 'init -> -1$'
    done
    ;;
tools)
    # show prints each call; diff names the first difference, or that the traces agree.
    record rec
    record again
    record changed changed
    "$tool" show rec.jsonl >show.out
    contains show.out '^trace version 1, id [0-9a-f]*, recorded 20[0-9-]*T'
    contains show.out ' h=0 add type=2 handle=[0-9]* "PXI0::1::INSTR" -> 0$'
    contains show.out ' receive format=.* "VQAR,VQ7312,PXI,1.0" -> 0$'
    contains show.out ' blkin address=0x00100000 bytes=98304 -> 0  \[bytes in rec.jsonl.blocks at 0\]$'
    [ "$(grep -c '^ *[0-9][0-9]*  h=' show.out)" = "$(($(wc -l <rec.jsonl) - 1))" ] || fail "show skipped calls"
    "$tool" diff rec.jsonl again.jsonl >same.out || fail "two recordings of one program differ: $(cat same.out)"
    contains same.out 'the traces agree'
    code=0
    "$tool" diff rec.jsonl changed.jsonl >diff.out || code=$?
    [ "$code" = 1 ] || fail "diff of different traces exited $code"
    line=$(grep -n '"command":"SWE:TIME' rec.jsonl | head -n 1 | cut -d: -f1)
    contains diff.out "^first difference at call $((line - 1)): another call$"
    contains diff.out "rec.jsonl line $line: h=[0-9]* send flag=0 \"SWE:TIME"
    contains diff.out "changed.jsonl line $line: h=[0-9]* send flag=0 \"SWE:TIME"
    # The human-readable trace is still there.
    LD_LIBRARY_PATH="$trace_dir" VQLINK_TRACE_LIBRARY="$standin" VQLINK_TRACE_FILE="$work/text.trace" \
        VQLINK_TRACE_FORMAT=text "$session" record "$standin" "$work/text.bin"
    contains text.trace 'Z h=0 add type=2 handle=[0-9]* "PXI0::1::INSTR" -> 0$'
    cmp rec.bin text.bin || fail "tracing as text changed the program's results"
    ;;
*) fail "unknown scenario $scenario" ;;
esac
echo "replay $scenario ok"
