#!/usr/bin/env python3
"""The tests a run retries after LeakSanitizer's tracer crashed: picked from a LastTest.log, and run again by
scripts/ctest-run.sh on a small ctest project."""
import importlib.util
import os
import shutil
import subprocess
import tempfile
import textwrap
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPTS = os.path.join(HERE, "..")
spec = importlib.util.spec_from_file_location("lsan_rerun", os.path.join(SCRIPTS, "lsan-rerun.py"))
lsan_rerun = importlib.util.module_from_spec(spec)
spec.loader.exec_module(lsan_rerun)

PASS_LINES = ["[ RUN      ] Suite.Case", "[       OK ] Suite.Case (12 ms)", "[----------] Global test environment tear-down",
              "[==========] 1 test from 1 test suite ran. (12 ms total)", "[  PASSED  ] 1 test."]
TRACER = ["Tracer caught signal 11: addr=0x0 pc=0x7f00 sp=0x7e00",
          "==4242==LeakSanitizer has encountered a fatal error.",
          "==4242==HINT: For debugging, try setting environment variable LSAN_OPTIONS=verbosity=1:log_threads=1"]


def block(n, total, name, output, passed):
    """One test's part of a LastTest.log, as ctest 3.25 writes it."""
    lines = ["%d/%d Testing: %s" % (n, total, name), "%d/%d Test: %s" % (n, total, name),
             'Command: "/build/bin/x_tests" "--gtest_filter=%s"' % name, "Directory: /build/x",
             '"%s" start time: Dec 19 19:02 UTC' % name, "Output:", "-" * 58]
    lines += output
    lines += ["<end of output>", "Test time =   0.02 sec", "-" * 58, "Test Passed." if passed else "Test Failed.",
              '"%s" end time: Dec 19 19:02 UTC' % name, '"%s" time elapsed: 00:00:00' % name, "-" * 58, ""]
    return lines


def log(cases):
    lines = ["Start testing: Dec 19 19:02 UTC", "-" * 58]
    for n, (name, output, passed) in enumerate(cases, 1):
        lines += block(n, len(cases), name, output, passed)
    lines.append("End testing: Dec 19 19:02 UTC")
    return "\n".join(lines) + "\n"


class Pick(unittest.TestCase):
    def test_each_kind_of_test(self):
        cases = [
            # name, output, ctest's verdict, picked for the rerun
            ("Passes.Plain", PASS_LINES, True, False),
            ("Telas/ajuste_telas.Abre/3", PASS_LINES + TRACER, False, True),
            ("Tracer.CrashBeforeThePass", ["[ RUN      ] Suite.Case"] + TRACER, False, False),
            ("Real.Failure", ["[ RUN      ] Suite.Case", "x_test.cpp:10: Failure", "[  FAILED  ] Suite.Case (3 ms)",
                              "[  FAILED  ] 1 test, listed below:"], False, False),
            ("Real.FailureThenTracer", ["[  FAILED  ] Suite.Case (3 ms)", "[  PASSED  ] 0 tests."] + TRACER, False, False),
            ("Leak.Found", PASS_LINES + ["==1==ERROR: LeakSanitizer: detected memory leaks"], False, False),
            ("Crash.NoOutput", [], False, False),
            ("Tracer.ButCtestPassed", PASS_LINES + TRACER, True, False),
        ]
        rerun, others = lsan_rerun.pick(log([(n, o, p) for n, o, p, _ in cases]))
        self.assertEqual(rerun, [n for n, _, _, picked in cases if picked])
        self.assertEqual(others, [n for n, _, passed, picked in cases if not passed and not picked])

    def test_an_output_line_like_a_heading_stays_output(self):
        output = PASS_LINES[:2] + ["1/1 Testing: Other.Name", "Test Passed."] + PASS_LINES[2:] + TRACER
        tests = lsan_rerun.tests_in_log(log([("Mixed.Output", output, False)]))
        self.assertEqual([(n, p) for n, _, p in tests], [("Mixed.Output", False)])
        self.assertEqual(tests[0][1], output)

    def test_a_log_cut_inside_a_test(self):
        text = "\n".join(block(1, 2, "Whole.One", PASS_LINES + TRACER, False) + block(2, 2, "Cut.One", PASS_LINES, False)[:8])
        self.assertEqual(lsan_rerun.pick(text), (["Whole.One"], ["Cut.One"]))

    def test_the_regex_names_exactly_the_tests(self):
        import re
        names = ["Telas/ajuste_telas.Abre/3", "a+b.C(1)", "x.Y"]
        rx = re.compile(lsan_rerun.ctest_regex(names))
        for n in names:
            self.assertTrue(rx.search(n), n)
        for n in ["Telas/ajuste_telas.Abre/30", "Telas/ajuste_telasXAbre/3", "aab.C1", "xxY", "x.Y.Z"]:
            self.assertFalse(rx.search(n), n)


@unittest.skipUnless(shutil.which("cmake") and shutil.which("ctest"), "cmake and ctest")
class Rerun(unittest.TestCase):
    """scripts/ctest-run.sh on a ctest project whose tests count their runs in files."""

    def run_project(self, tests):
        """tests: name -> shell text run with $RUNS, the number of earlier runs of that test. Returns (status,
        runs per test, output)."""
        with tempfile.TemporaryDirectory() as root:
            src, build, counts = (os.path.join(root, d) for d in ("src", "build", "counts"))
            os.makedirs(src)
            os.makedirs(counts)
            cmake = ["cmake_minimum_required(VERSION 3.20)", "project(x NONE)", "enable_testing()"]
            for i, (name, body) in enumerate(tests.items()):
                script = os.path.join(src, "t%d.sh" % i)
                count = os.path.join(counts, "t%d" % i)
                with open(script, "w") as fh:
                    fh.write('RUNS=$(cat "%s" 2>/dev/null || echo 0)\necho $((RUNS + 1)) > "%s"\n%s\n' % (count, count, body))
                cmake.append('add_test(NAME "%s" COMMAND sh "%s")' % (name, script))
            with open(os.path.join(src, "CMakeLists.txt"), "w") as fh:
                fh.write("\n".join(cmake) + "\n")
            subprocess.run(["cmake", "-S", src, "-B", build], check=True, capture_output=True)
            env = dict(os.environ, VANTORA_JOBS="2")
            p = subprocess.run(["bash", os.path.join(SCRIPTS, "ctest-run.sh"), build], env=env, capture_output=True, text=True)
            runs = {}
            for i, name in enumerate(tests):
                with open(os.path.join(counts, "t%d" % i)) as fh:
                    runs[name] = int(fh.read())
            return p.returncode, runs, p.stdout + p.stderr

    PASS = "printf '%s\\n'" + "".join(" '%s'" % l for l in PASS_LINES)
    TRACER_ON_FIRST_RUN = PASS + "; if [ $RUNS -eq 0 ]; then printf '%s\\n'" + "".join(" '%s'" % l for l in TRACER) + " >&2; exit 1; fi"
    TRACER_ALWAYS = PASS + "; printf '%s\\n'" + "".join(" '%s'" % l for l in TRACER) + " >&2; exit 1"
    # The tracer crashes in this program whenever the leak check runs (as it does in some programs every time).
    TRACER_WITH_LEAK_CHECK = (PASS + '; case "$ASAN_OPTIONS" in *detect_leaks=0) ;; *) printf \'%s\\n\'' +
                              "".join(" '%s'" % l for l in TRACER) + " >&2; exit 1;; esac")
    FAILS_FIRST_RUN = "echo '[  FAILED  ] 1 test, listed below:'; [ $RUNS -gt 0 ]"

    def test_only_the_tracer_crashes_run_again_and_then_pass(self):
        status, runs, out = self.run_project({
            "Telas/ajuste_telas.Abre/3": self.TRACER_ON_FIRST_RUN,
            "Telas/ajuste_telas.Abre/30": self.PASS,
            "Other.Passes": self.PASS,
        })
        self.assertEqual(status, 0, out)
        self.assertEqual(runs, {"Telas/ajuste_telas.Abre/3": 2, "Telas/ajuste_telas.Abre/30": 1, "Other.Passes": 1})

    def test_another_failure_fails_the_run_even_when_it_would_pass_again(self):
        status, runs, out = self.run_project({"Tracer.Crash": self.TRACER_ON_FIRST_RUN, "Flaky.Real": self.FAILS_FIRST_RUN})
        self.assertNotEqual(status, 0, out)
        self.assertEqual(runs, {"Tracer.Crash": 1, "Flaky.Real": 1})

    def test_the_run_again_is_without_the_leak_check_that_crashed(self):
        status, runs, out = self.run_project({"Tracer.EveryTime": self.TRACER_WITH_LEAK_CHECK, "Other.Passes": self.PASS})
        self.assertEqual(status, 0, out)
        self.assertEqual(runs, {"Tracer.EveryTime": 2, "Other.Passes": 1})

    def test_a_tracer_crash_again_fails_the_run(self):
        status, runs, out = self.run_project({"Tracer.Always": self.TRACER_ALWAYS, "Other.Passes": self.PASS})
        self.assertNotEqual(status, 0, out)
        self.assertEqual(runs, {"Tracer.Always": 2, "Other.Passes": 1})


if __name__ == "__main__":
    unittest.main()
