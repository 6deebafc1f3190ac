"""check_man_pages.py MAN_DIR PROGRAM... - every option a program's usage names is described in
its manual page (MAN_DIR/NAME.1), and every option the page describes is one the program takes;
man reads each page without a warning."""
import os
import re
import subprocess
import sys

OPTION = re.compile(r"(?<![\w-])--[a-z][a-z0-9-]*")


def usage(program):
    """What the program says about its options for --help (on either output: some print their
    usage for any argument they do not take)."""
    run = subprocess.run([program, "--help"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                         stdin=subprocess.DEVNULL, timeout=60)
    return run.stdout.decode(errors="replace")


def described(page):
    """The options of the page's OPTIONS section (its .TP entries), and every option it names."""
    text = open(page).read().replace("\\-", "-")
    section = re.search(r"^\.SH OPTIONS\n(.*?)(?=^\.SH )", text, re.M | re.S)
    entries = set()
    if section:
        lines = section.group(1).split("\n")
        for tag, line in zip(lines, lines[1:]):
            if tag == ".TP":
                entries |= set(OPTION.findall(line))
    return entries, set(OPTION.findall(text))


def main():
    man_dir, programs = sys.argv[1], sys.argv[2:]
    failures = []
    for program in programs:
        name = os.path.basename(program)
        page = os.path.join(man_dir, name + ".1")
        if not os.path.exists(page):
            failures.append("%s has no manual page %s" % (name, page))
            continue
        taken = set(OPTION.findall(usage(program))) - {"--help"}
        entries, named = described(page)
        for option in sorted(taken - entries):
            failures.append("%s: %s is in its usage but not among the page's OPTIONS" % (name, option))
        for option in sorted(entries - taken - {"--help"}):
            failures.append("%s: the page describes %s, which its usage does not name" % (name, option))
        check = subprocess.run(["man", "--warnings", "-l", "-Tutf8", "-Z", page], stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, env=dict(os.environ, LC_ALL="C.UTF-8", MANROFFSEQ=""))
        if check.returncode != 0 or check.stderr.strip():
            failures.append("%s: man reports: %s" % (page, check.stderr.decode(errors="replace").strip()))
    for failure in failures:
        print("FAIL: " + failure, file=sys.stderr)
    if failures:
        sys.exit(1)
    print("%d manual pages agree with their programs" % len(programs))


main()
