#!/bin/sh
# check_replay.sh SCENARIO SESSION TRACE_DIR STANDIN REPLAY_DIR REPLAY_TOOL [BIG_BLOCK SANITIZERS]
#
# Records the session program through the trace library in front of the stand-in, then plays
# it back through the replay library with the stand-in out of reach (only REPLAY_DIR on the
# library path). Each scenario checks one behaviour; every wait is for the program's exit.
# BIG_BLOCK is the program of the "bounded" scenario; SANITIZERS, the build's (how to bound it).
set -eu
scenario=$1; session=$2; trace_dir=$3; standin=$4; replay_dir=$5; tool=$6; big_block=${7:-}; sanitizers=${8:-}
work=$(mktemp -d "${TMPDIR:-/tmp}/vqreplay-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() { echo "FAILED: $*" >&2; exit 1; }
contains() { grep -q -- "$2" "$1" || { echo "--- $1:" >&2; cat "$1" >&2; fail "no \"$2\" in $1"; }; }

# record NAME [VARIANT]: NAME.jsonl (and NAME.jsonl.blocks) and NAME.bin, the program's results;
# what the trace library said in NAME.err.
record() {
    LD_LIBRARY_PATH="$trace_dir" VQLINK_TRACE_LIBRARY="$standin" VQLINK_TRACE_FILE="$work/$1.jsonl" \
        "$session" record "$standin" "$work/$1.bin" "${2:-same}" 2>"$work/$1.err" ||
        { cat "$work/$1.err" >&2; fail "recording $1 exited $?"; }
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
files)
    # The recorder makes its files new and for their owner only (whatever the umask), and never
    # writes through a name planted before it.
    umask 000
    record rec
    for f in rec.jsonl rec.jsonl.blocks; do
        [ "$(stat -c %a "$f")" = 600 ] || fail "$f was created with mode $(stat -c %a "$f"), not 600"
    done
    echo precious >target
    # A link at the block file's name: refused with a message; the large block is recorded
    # without its bytes, and the link and its target stay as they were.
    ln -s target planted.jsonl.blocks
    record planted
    contains planted.err "vqlink-trace: cannot create the block file $work/planted.jsonl.blocks: it exists and is a symbolic link (not followed)"
    [ "$(cat target)" = precious ] || fail "the recorder wrote through the planted block file link"
    [ -L planted.jsonl.blocks ] || fail "the planted block file link was removed"
    contains planted.jsonl '"op":"blkin","h":[0-9]*,"address":1048576,"count":98304,"status":0,'
    grep -q '"file":' planted.jsonl && fail "a block was recorded as being in the refused block file"
    # A link at the trace's name, another user's file, and a file of this user's that is no
    # recording: nothing recorded, each untouched, the reason given.
    ln -s target linked.jsonl
    echo "not a trace" >notes.jsonl
    : >foreign.jsonl
    cp notes.jsonl notes.before
    for case in "linked:it exists and is a symbolic link (not followed)" \
                "notes:it exists and is not an earlier recording (not overwritten)" \
                "foreign:it exists and belongs to another user"; do
        name=${case%%:*}; reason=${case#*:}
        if [ "$name" = foreign ]; then
            [ "$(id -u)" = 0 ] || continue  # only root can give a file away
            chown 12345 foreign.jsonl
        fi
        record "$name"
        contains "$name.err" "vqlink-trace: not recording: cannot create the trace file $work/$name.jsonl: $reason"
    done
    [ "$(cat target)" = precious ] || fail "the recorder wrote through the planted trace link"
    cmp notes.jsonl notes.before || fail "the recorder overwrote a file that was no recording"
    [ -s foreign.jsonl ] && fail "the recorder wrote into another user's file"
    # This user's own earlier recording is replaced, its block file with it, and plays back.
    old_id=$(sed -n '1s/.*"id":"\([0-9a-f]*\)".*/\1/p' rec.jsonl)
    record rec
    new_id=$(sed -n '1s/.*"id":"\([0-9a-f]*\)".*/\1/p' rec.jsonl)
    [ -n "$new_id" ] && [ "$new_id" != "$old_id" ] || fail "the earlier recording was not replaced ($old_id, $new_id)"
    [ "$(head -n 1 rec.jsonl.blocks)" = "vqlink_blocks $new_id" ] || fail "the earlier block file was not replaced"
    [ "$(stat -c %a rec.jsonl)" = 600 ] || fail "the replaced trace has mode $(stat -c %a rec.jsonl)"
    replay rec.jsonl again
    [ "$code" = 0 ] || { cat again.out again.report >&2; fail "the replaced recording replays with exit $code"; }
    # An empty file of this user's (as mktemp makes) is recorded into.
    : >made.jsonl
    record made
    contains made.jsonl '^{"vqlink_trace":1,"id":"'
    ;;
bounded)
    # diff and run of traces whose sparse block files of over 4 GiB hold blocks of 1 GiB, under
    # address-space limits that leave no room for a copy of a block: a block held whole fails the
    # test, a block compared a chunk at a time passes.
    [ -x "$big_block" ] || fail "no big_block program given"
    # limited MIB COMMAND...: COMMAND with at most MIB of address space (under AddressSanitizer,
    # which reserves far more, with no single allocation over 256 MiB).
    limited() {
        mib=$1; shift
        case $sanitizers in
        *address*) ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}max_allocation_size_mb=256" "$@" ;;
        *thread*) "$@" ;;
        *) (ulimit -v $((mib * 1024)) && exec "$@") ;;
        esac
    }
    # blocks NAME ID BYTES: a sparse block file of BYTES data bytes, all zero.
    blocks() { printf 'vqlink_blocks %s\n' "$2" >"$1" && truncate -s $((${#2} + 15 + $3)) "$1"; }
    # poke NAME ID OFFSET VALUE: one byte of its data (OFFSET from the end of the header line).
    poke() {
        printf "\\$(printf %03o "$4")" | dd of="$1" bs=1 seek=$((${#2} + 15 + $3)) conv=notrunc status=none
    }
    gib=1073741824
    big=$((gib + 4096))
    add='{"n":1,"op":"add","h":7,"resource":"PXI0::1::INSTR","type":2,"status":0}'
    for side in a b; do
        { echo "{\"vqlink_trace\":1,\"id\":\"00$side$side\"}"; echo "$add"
          echo "{\"n\":2,\"op\":\"blkin\",\"h\":7,\"address\":0,\"count\":$big,\"file\":\"$side.jsonl.blocks\",\"offset\":$((3 * gib)),\"status\":0}"
        } >$side.jsonl
        blocks $side.jsonl.blocks 00$side$side $((3 * gib + big))
    done
    poke b.jsonl.blocks 00bb $((3 * gib + big - 10)) 7
    code=0
    limited 256 "$tool" diff a.jsonl b.jsonl >diff.out 2>&1 || code=$?
    [ "$code" = 1 ] || { cat diff.out >&2; fail "diff of blocks differing near their end exited $code"; }
    contains diff.out "^first difference at call 2: bytes differ from offset $((big - 10))$"
    # run: the program writes a 1 GiB block (zeros but its last byte) and reads 64 KiB from 4 GiB
    # into the block file; a second trace recorded another last byte.
    for name in same other; do
        last=1; [ $name = other ] && last=9
        { echo '{"vqlink_trace":1,"id":"00cc"}'; echo "$add"
          echo "{\"n\":2,\"op\":\"blkout\",\"h\":7,\"address\":0,\"count\":$big,\"file\":\"$name.jsonl.blocks\",\"offset\":0,\"status\":0}"
          echo "{\"n\":3,\"op\":\"blkin\",\"h\":7,\"address\":0,\"count\":65536,\"file\":\"$name.jsonl.blocks\",\"offset\":$((4 * gib)),\"status\":0}"
          echo '{"n":4,"op":"remove","h":7,"status":0}'
        } >$name.jsonl
        blocks $name.jsonl.blocks 00cc $((4 * gib + 65536))
        poke $name.jsonl.blocks 00cc $((big - 1)) $last
        poke $name.jsonl.blocks 00cc $((4 * gib)) 2
        poke $name.jsonl.blocks 00cc $((4 * gib + 65535)) 3
        code=0
        limited $((1024 + 512)) env -u LD_LIBRARY_PATH VQSCOPE_REPLAY_LIBDIR="$replay_dir" \
            "$tool" run --report "$work/$name.report" $name.jsonl -- "$big_block" $big 65536 >$name.out 2>&1 || code=$?
        if [ $name = same ]; then
            [ "$code" = 0 ] || { cat $name.out $name.report >&2; fail "run of a 1 GiB block write exited $code"; }
            contains same.out "big_block: written $big bytes, read 65536"
            contains same.report ' 0 mismatched, 0 refused after a mismatch, 0 recorded unused (strict mode)'
        else
            [ "$code" = 1 ] || { cat $name.out $name.report >&2; fail "run of another 1 GiB block exited $code"; }
            contains other.report "other bytes written (first different byte at offset $((big - 1)))"
        fi
    done
    ;;
*) fail "unknown scenario $scenario" ;;
esac
echo "replay $scenario ok"
