// The core's Google Benchmark binary, run once with repetitions: each benchmark's repetitions
// give the median, minimum and maximum (from its JSON output file). The ratio benchmarks time an
// operation and its baseline interleaved and report their quotient as the counter "ratio"; the
// binary's console names each one's goal in a line "ratio <name> <value> goal <= <goal>".
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync, rmSync } from "node:fs";
import { summarize } from "./stats.mjs";

export function runMicroBenchmarks(binary, { tempDir, repetitions = 5, minTime = "0.3" } = {}) {
  if (!existsSync(binary)) return { ok: false, error: `${binary} is not built` };
  const jsonFile = `${tempDir}/core-bench.json`;
  let console;
  try {
    console = execFileSync(binary, [
      `--benchmark_out=${jsonFile}`,
      "--benchmark_out_format=json",
      `--benchmark_repetitions=${repetitions}`,
      `--benchmark_min_time=${minTime}`,
      "--benchmark_color=false",
    ], { encoding: "utf8", maxBuffer: 64 * 1024 * 1024, stdio: ["ignore", "pipe", "pipe"], timeout: 180000 });
  } catch (error) {
    return { ok: false, error: `${binary} failed: ${String(error.stderr || error.message).slice(0, 400)}` };
  }
  const report = JSON.parse(readFileSync(jsonFile, "utf8"));
  rmSync(jsonFile, { force: true });
  const groups = new Map();
  for (const entry of report.benchmarks ?? []) {
    if (entry.run_type !== "iteration" || entry.error_occurred) continue;
    const name = entry.run_name ?? entry.name;
    if (!groups.has(name)) groups.set(name, []);
    groups.get(name).push(entry);
  }
  const plain = console.replace(/\x1b\[[0-9;]*m/g, "");
  const goals = new Map(
    [...plain.matchAll(/^ratio (\S+) [\d.]+ goal <= ([\d.]+)$/gm)].map((m) => [m[1], Number(m[2])]),
  );
  const isRatio = (entries) => entries.every((e) => typeof e.ratio === "number");
  const ratios = [...groups]
    .filter(([, entries]) => isRatio(entries))
    .map(([name, entries]) => ({ name, ratio: summarize(entries.map((e) => e.ratio)), goal: goals.get(name) ?? null }));
  const rows = [...groups].filter(([, entries]) => !isRatio(entries)).map(([name, entries]) => ({
    name,
    unit: entries[0].time_unit,
    realTime: summarize(entries.map((e) => e.real_time)),
    bytesPerSecond: summarize(entries.map((e) => e.bytes_per_second)),
    itemsPerSecond: summarize(entries.map((e) => e.items_per_second)),
  }));
  return { ok: true, context: report.context, rows, ratios };
}
