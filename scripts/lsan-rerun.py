#!/usr/bin/env python3
"""Which failed tests of a ctest run failed only because LeakSanitizer's tracer crashed as their program ended.

  lsan-rerun.py LastTest.log    prints a ctest regex (-R) of those tests, or nothing when there are none;
                                exits 1 when another test failed (named on stderr), else 0.

A test is picked when ctest marked it failed, its output shows GoogleTest's "[  PASSED  ]" line, no
"[  FAILED  ]" line, and the tracer's fatal error after the passed line. Any other failure is never picked.
"""
import re
import sys

BEGIN = re.compile(r"^\d+/\d+ Testing: (.+)$")
OUTPUT_START = "Output:"
OUTPUT_END = "<end of output>"
PASSED = re.compile(r"^\[  PASSED  \] \d+ tests?\.")
FAILED = "[  FAILED  ]"
LSAN_FATAL = "LeakSanitizer has encountered a fatal error"


def tests_in_log(text):
    """The tests of a LastTest.log, in its order: (name, output lines, passed)."""
    tests = []
    name, output, in_output, passed = None, [], False, False

    def close():
        if name is not None:
            tests.append((name, output, passed))

    lines = iter(text.splitlines())
    for line in lines:
        if in_output:
            if line == OUTPUT_END:
                in_output = False
            else:
                output.append(line)
            continue
        m = BEGIN.match(line)
        if m:
            close()
            name, output, passed = m.group(1), [], False
        elif name is None:
            continue
        elif line == OUTPUT_START:
            in_output = True
            next(lines, None)  # the rule under "Output:"
        elif line == "Test Passed.":
            passed = True
        elif line.startswith('"%s" end time:' % name):
            close()
            name = None
    close()
    return tests


def tracer_crash_after_pass(output):
    """The output of a test that passed and then lost its program to the tracer's crash."""
    last_pass = -1
    for n, line in enumerate(output):
        if FAILED in line:
            return False
        if PASSED.match(line):
            last_pass = n
    return last_pass >= 0 and any(LSAN_FATAL in line for line in output[last_pass + 1:])


def pick(text):
    """(tests to run again, other failed tests)."""
    rerun, others = [], []
    for name, output, passed in tests_in_log(text):
        if passed:
            continue
        (rerun if tracer_crash_after_pass(output) else others).append(name)
    return rerun, others


def ctest_regex(names):
    """A ctest -R expression matching exactly these names."""
    return "|".join("^%s$" % re.sub(r"([^A-Za-z0-9_])", r"\\\1", n) for n in names)


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    try:
        with open(argv[1], encoding="utf-8", errors="replace") as fh:
            text = fh.read()
    except OSError as e:
        print("lsan-rerun: %s" % e, file=sys.stderr)
        return 1
    rerun, others = pick(text)
    if rerun:
        print(ctest_regex(rerun))
    for name in others:
        print("failed (not a tracer crash after passing): %s" % name, file=sys.stderr)
    return 1 if others else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
