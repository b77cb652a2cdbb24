#!/usr/bin/env bash
# Builds the benchmark program optimised (in build-bench/), runs it against a throw-away PostgreSQL as the
# tests do and prints one table: name, time per operation (processor time of the benchmark's thread; wall
# time for those that wait on the database), operations per second, the ratio to its
# reference where one was measured in the same run (in turns within the benchmark where it reports
# "razao"), and the counters (statements and round trips per operation for the database).
#   scripts/bench.sh                                  everything
#   scripts/bench.sh --benchmark_filter=fiscal        vantora_bench's own arguments pass through
#   scripts/bench.sh --benchmark_filter=historico     the history benchmark: each operation on three years of a
#                                                     busy shop against a new database ("razão" is their ratio)
#   scripts/bench.sh --historico=0.1                  a tenth of that history (every count scaled)
#   BENCH_BUILD_DIR=build scripts/bench.sh ...        an existing build instead (CI runs the test build)
#   VANTORA_JOBS=4 scripts/bench.sh ...               caps the parallel build jobs
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD_DIR:-$root/build-bench}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
if [ -z "${BENCH_BUILD_DIR:-}" ]; then
  "$root/scripts/setup-deps.sh"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j"${VANTORA_JOBS:-$(nproc)}" --target vantora_bench vantora_dbtemplate

out=$(mktemp /tmp/vantora-bench.XXXXXX)
trap 'rm -f "$out"' EXIT
export QT_QPA_PLATFORM=offscreen
VANTORA_BIN_DIR="$build/bin" "$root/scripts/with-test-db.sh" \
  "$build/bin/vantora_bench" --benchmark_out="$out" --benchmark_out_format=json "$@" >/dev/null

python3 - "$out" <<'PY'
import json, sys

data = json.load(open(sys.argv[1]))
runs = [b for b in data["benchmarks"] if b.get("run_type", "iteration") == "iteration"]
by_name = {b["name"]: b for b in runs}
scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
skip = {"razao", "real_time", "cpu_time", "iterations", "repetitions", "repetition_index", "threads",
        "family_index", "per_family_instance_index", "items_per_second", "bytes_per_second"}

def seconds(b):
    # Processor time of the benchmark's own thread; wall time where it waits on others (the database).
    key = "real_time" if "/real_time" in b["name"] or "/manual_time" in b["name"] else "cpu_time"
    return b[key] * scale[b.get("time_unit", "ns")]

def show_time(s):
    for unit, f in (("s", 1.0), ("ms", 1e-3), ("µs", 1e-6)):
        if s >= f:
            return "%.3f %s" % (s / f, unit)
    return "%.1f ns" % (s / 1e-9)

rows = [("benchmark", "tempo/op", "op/s", "razão", "contadores")]
failed = 0
for b in runs:
    name = b["name"].split("/real_time")[0].split("/manual_time")[0].split("/iterations:")[0]
    if b.get("error_occurred"):
        failed += 1
        rows.append((name, "ERRO", "", "", b.get("error_message", "")))
        continue
    s = seconds(b)
    ops = b.get("items_per_second") or (1.0 / s if s > 0 else 0)
    ratio = ""
    label = b.get("label", "")
    if label.startswith("ref=") and "razao" in b:
        # Measured against its reference in turns within the benchmark itself.
        ratio = "%.2f× %s" % (b["razao"], label[4:])
    elif label.startswith("ref="):
        ref = next((r for n, r in by_name.items() if n.startswith(label[4:])), None)
        if ref and not ref.get("error_occurred") and seconds(ref) > 0:
            ratio = "%.2f× %s" % (s / seconds(ref), label[4:])
    extras = " ".join("%s=%s" % (k, "%d" % v if float(v).is_integer() else "%.2f" % v) for k, v in b.items()
                      if k not in skip and isinstance(v, (int, float)) and not isinstance(v, bool))
    if label and not label.startswith("ref="):
        extras = (extras + " " + label).strip()
    rows.append((name, show_time(s), "%.1f" % ops, ratio, extras))

widths = [max(len(r[i]) for r in rows) for i in range(5)]
for r in rows:
    print("  ".join(c.ljust(w) for c, w in zip(r, widths)).rstrip())
ctx = data.get("context", {})
load = ctx.get("load_avg") or []
print("\n%s, %s CPUs, load %s" % (ctx.get("date", ""), ctx.get("num_cpus", "?"),
                                  " ".join("%.1f" % x for x in load) or "?"))
sys.exit(1 if failed else 0)
PY
