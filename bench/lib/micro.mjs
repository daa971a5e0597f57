// The core's Google Benchmark binary, run once with repetitions; each benchmark's repetitions
// give the median, minimum and maximum.
import { execFileSync } from "node:child_process";
import { existsSync } from "node:fs";
import { summarize } from "./stats.mjs";

export function runMicroBenchmarks(binary, { repetitions = 5, minTime = "0.05" } = {}) {
  if (!existsSync(binary)) return { ok: false, error: `${binary} is not built (the core's micro-benchmarks are not in this tree yet)` };
  let output;
  try {
    output = execFileSync(binary, [
      "--benchmark_format=json",
      `--benchmark_repetitions=${repetitions}`,
      `--benchmark_min_time=${minTime}`,
      "--benchmark_report_aggregates_only=false",
    ], { encoding: "utf8", maxBuffer: 64 * 1024 * 1024, stdio: ["ignore", "pipe", "pipe"], timeout: 180000 });
  } catch (error) {
    return { ok: false, error: `${binary} failed: ${String(error.stderr || error.message).slice(0, 400)}` };
  }
  const report = JSON.parse(output);
  const groups = new Map();
  for (const entry of report.benchmarks ?? []) {
    if (entry.run_type !== "iteration" || entry.error_occurred) continue;
    const name = entry.run_name ?? entry.name;
    if (!groups.has(name)) groups.set(name, []);
    groups.get(name).push(entry);
  }
  const rows = [...groups].map(([name, entries]) => ({
    name,
    unit: entries[0].time_unit,
    realTime: summarize(entries.map((e) => e.real_time)),
    bytesPerSecond: summarize(entries.map((e) => e.bytes_per_second)),
    itemsPerSecond: summarize(entries.map((e) => e.items_per_second)),
  }));
  return { ok: true, context: report.context, rows };
}
