// bench/run's measuring half (the shell half builds): starts a private virtual display, runs
// every contender side by side, interleaved so that load from elsewhere on the machine hits all of
// them alike, and prints a Markdown table, also written to build/bench/results.md.
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { measureChat } from "./chat.mjs";
import { CHROMIUM, MINIBROWSER, contenders } from "./contenders.mjs";
import { measureIdle } from "./idle.mjs";
import { runMicroBenchmarks } from "./micro.mjs";
import { launch, sleep, startVirtualDisplay, stop, stopAllNow } from "./processes.mjs";
import { measureSize } from "./size.mjs";
import { cell, fixed, ratio, summarize } from "./stats.mjs";
import { measureRun } from "./startup.mjs";
import { MILESTONES } from "./timeline.mjs";

const root = path.resolve(process.argv[2] ?? ".");
const runs = Math.max(1, Number(process.env.BENCH_RUNS ?? 5) || 5);
const idleWindowMs = Math.max(1000, Number(process.env.BENCH_IDLE_MS ?? 10000) || 10000);
// BENCH_PARTS: a comma-separated subset of warm, idle, cold, chat, micro (default: all).
const parts = new Set((process.env.BENCH_PARTS ?? "warm,idle,cold,chat,micro").split(",").map((p) => p.trim()));
const build = `${root}/build`;
const appBinary = `${build}/native/linux/tidewisp`;
const serverBinary = `${build}/native/tools/asset-server/tidewisp-asset-server`;
const microBinary = `${build}/bench/tidewisp-core-bench`;
const bundleDir = `${build}/native/src/bundle/tidewisp_embedded_bundle`;
const tempRoot = mkdtempSync(path.join(os.tmpdir(), "tidewisp-bench-"));

const log = (line) => process.stderr.write(`${line}\n`);

// The temporary folder goes with the run, also when a signal ends it (the process helpers then
// stop every process the run started and exit).
process.on("exit", () => rmSync(tempRoot, { recursive: true, force: true }));

// Audio-sink search silenced for every contender alike; playback still runs on the null sink.
const baseEnv = {
  ...process.env,
  GST_PLUGIN_FEATURE_RANK: "pulsesink:NONE,jackaudiosink:NONE,oss4sink:NONE,openalsink:NONE,osssink:NONE",
};

async function startAssetServer() {
  const handle = launch(serverBinary, ["--port", "0"], { env: baseEnv });
  const deadline = Date.now() + 15000;
  while (Date.now() < deadline) {
    const url = /^(http:\/\/127\.0\.0\.1:\d+\/)/m.exec(handle.log())?.[1];
    if (url) return { handle, url };
    if (handle.exited) break;
    await sleep(50);
  }
  await stop(handle);
  throw new Error(`tidewisp-asset-server did not start: ${handle.log()}`);
}

function version(command, args) {
  try {
    return execFileSync(command, args, { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"], env: baseEnv }).trim().split("\n")[0];
  } catch {
    return "unknown";
  }
}

// BENCH_VARIANT_BINARY and/or BENCH_VARIANT_ENV ("NAME=value NAME=value"): a variant of the
// app measured side by side with it, for judging a change.
function variantFromEnv() {
  const binary = process.env.BENCH_VARIANT_BINARY;
  const settings = (process.env.BENCH_VARIANT_ENV ?? "").split(/\s+/).filter(Boolean);
  if (!binary && settings.length === 0) return null;
  const env = Object.fromEntries(settings.map((s) => [s.slice(0, s.indexOf("=")), s.slice(s.indexOf("=") + 1)]));
  const label = [binary ? path.relative(root, path.resolve(binary)) : null, ...settings].filter(Boolean).join(" ");
  return { binary: binary ? path.resolve(binary) : appBinary, env, label };
}

const loadAverageAtStart = os.loadavg().map((v) => v.toFixed(2)).join(", ");

async function main() {
  const started = Date.now();
  // Every contender on one display; its server's own CPU is measured beside theirs.
  const display = await startVirtualDisplay();
  process.env.DISPLAY = baseEnv.DISPLAY = display.display;
  const displayPid = display.process.pid;
  const server = await startAssetServer();
  const sameRenderer = {};
  // BENCH_CONTENDERS: a comma-separated subset of app, variant, minibrowser, chromium.
  const wanted = process.env.BENCH_CONTENDERS?.split(",").map((k) => k.trim());
  const all = contenders({ appBinary, serverUrl: server.url, baseEnv, sameRenderer, variant: variantFromEnv() })
    .filter((c) => c.key === "app" || !wanted || wanted.includes(c.key));
  // Every key the report may name, measured or not.
  const results = Object.fromEntries(["app", "variant", "minibrowser", "chromium"].map((key) => [key, { warm: [], cold: [], idle: [] }]));
  const tracePath = `${tempRoot}/trace.txt`;
  let renderer = null;
  let chat;
  try {
    // Warm: one unmeasured run fills each profile, then `runs` measured runs reuse it. The
    // first run's start-up also tells when the page can be read without overlapping the load.
    // The app's first run also tells which renderer it chose here, for MiniBrowser to use.
    const readAt = {};
    for (const c of all) {
      log(`warm-up run: ${c.name}`);
      const warmUp = await measureRun(c, `${tempRoot}/${c.key}-warm`, { sampleMemory: false, readAtMs: 4000, tracePath });
      if (!warmUp.ok) log(`  ${warmUp.error}`);
      if (c.key === "app") {
        renderer = warmUp.renderer;
        if (renderer === "shm") sameRenderer.WEBKIT_DISABLE_DMABUF_RENDERER = "1";
        log(`  the app chose renderer ${renderer ?? "unknown"}`);
      }
      const guess = warmUp.ok ? warmUp.startupMs : 5000;
      readAt[c.key] = { warm: clamp(2 * guess, 2500, 10000), cold: clamp(2.5 * guess, 3000, 12000) };
    }
    for (let i = 0; parts.has("warm") && i < runs; i++) {
      for (const c of all) {
        const r = await measureRun(c, `${tempRoot}/${c.key}-warm`, { sampleMemory: true, readAtMs: readAt[c.key].warm, tracePath });
        results[c.key].warm.push(r);
        log(`warm ${i + 1}/${runs} ${c.key}: ${r.ok ? `${r.startupMs.toFixed(0)} ms, PSS ${(r.memory.pssKiB / 1024).toFixed(0)} MiB, music ${r.musicPlaying}` : r.error}`);
      }
    }
    // Idle: warm profiles, nothing attached while measuring; MiniBrowser's window brought to the
    // app's size (it opens at 1024 x 768).
    for (let i = 0; parts.has("idle") && i < runs; i++) {
      for (const c of all) {
        const r = await measureIdle(c, `${tempRoot}/${c.key}-warm`, {
          settleMs: clamp(readAt[c.key].warm + 3000, 5000, 15000),
          windowMs: idleWindowMs,
          displayPid,
          unmapped: c.key === "app" || c.key === "variant",
          resizeTo: c.key === "minibrowser" ? [800, 600] : null,
        });
        results[c.key].idle.push(r);
        const share = (m) => (m ? `${m.share.toFixed(3)} (display ${m.display?.toFixed(3) ?? "?"})` : "");
        log(`idle ${i + 1}/${runs} ${c.key}: ${r.ok ? `shown ${share(r.shown)}${r.hidden ? `, unmapped ${share(r.hidden)}` : ""}, music ${r.musicThroughout}` : r.error}`);
      }
    }
    // Cold: a fresh, empty profile (XDG data, cache and config folders) for every run.
    for (let i = 0; parts.has("cold") && i < runs; i++) {
      for (const c of all) {
        const profile = `${tempRoot}/${c.key}-cold-${i}`;
        const r = await measureRun(c, profile, { sampleMemory: false, readAtMs: readAt[c.key].cold, tracePath });
        rmSync(profile, { recursive: true, force: true });
        results[c.key].cold.push(r);
        log(`cold ${i + 1}/${runs} ${c.key}: ${r.ok ? `${r.startupMs.toFixed(0)} ms` : r.error}`);
      }
    }
    if (parts.has("chat")) {
      log("chat latency in the app");
      chat = await measureChat(all[0], `${tempRoot}/chat`, { rounds: Math.max(10, runs), warmup: 2 });
      if (!chat.ok) log(`  ${chat.error}`);
    }
  } finally {
    await stop(server.handle);
  }
  log("size");
  const size = measureSize({ appBinary, bundleDir, tempDir: tempRoot });
  let micro = { ok: false, error: "left out (BENCH_PARTS)" };
  if (parts.has("micro")) {
    log("core micro-benchmarks");
    micro = runMicroBenchmarks(microBinary, { tempDir: tempRoot });
    if (!micro.ok) log(`  ${micro.error}`);
  }

  const environment = {
    date: new Date().toISOString(),
    loadAverageAtStart,
    loadAverage: os.loadavg().map((v) => v.toFixed(2)).join(", "),
    renderer,
    cpus: os.cpus().length,
    webkit: version(MINIBROWSER, ["--version"]),
    chromium: version(CHROMIUM, ["--version"]),
    dmabuf: process.env.WEBKIT_DISABLE_DMABUF_RENDERER ? `WEBKIT_DISABLE_DMABUF_RENDERER=${process.env.WEBKIT_DISABLE_DMABUF_RENDERER}` : "WEBKIT_DISABLE_DMABUF_RENDERER not set by the caller",
    runs,
    seconds: Math.round((Date.now() - started) / 1000),
  };
  const markdown = report({ all, results, chat, size, micro, environment });
  mkdirSync(`${build}/bench`, { recursive: true });
  writeFileSync(`${build}/bench/results.md`, markdown);
  writeFileSync(`${build}/bench/results.json`, JSON.stringify({ environment, results, chat, size, micro }, null, 2));
  process.stdout.write(markdown);
  log(`\nWritten to ${build}/bench/results.md (raw figures in results.json)`);
}

const MiB = 1024 * 1024;
const clamp = (value, low, high) => Math.round(Math.min(high, Math.max(low, value)));

function topProcesses(runs) {
  const names = [...new Set(runs.flatMap((r) => Object.keys(r.memory.byName)))];
  return names
    .map((name) => ({ name, pss: summarize(runs.map((r) => r.memory.byName[name]?.pss ?? 0)).median / 1024 }))
    .sort((a, b) => b.pss - a.pss)
    .slice(0, 3)
    .map((p) => `${p.name} ${p.pss.toFixed(0)}`)
    .join(", ");
}

function report({ all, results, chat, size, micro, environment }) {
  const ok = (list) => list.filter((r) => r.ok);
  const startup = (key, kind) => summarize(ok(results[key][kind]).map((r) => r.startupMs));
  const memory = (key, field) => summarize(ok(results[key].warm).map((r) => r.memory[field] * 1024));
  const lines = [];
  const row = (...cells) => lines.push(`| ${cells.join(" | ")} |`);

  lines.push("# Tidewisp benchmarks", "");
  lines.push(`${environment.date}; ${environment.cpus} CPUs, load average (1, 5, 15 min) ${environment.loadAverageAtStart} at the start and ${environment.loadAverage} at the end; ${environment.webkit}; ${environment.chromium}; ${environment.dmabuf}; the app chose renderer ${environment.renderer ?? "unknown"} (MiniBrowser runs with the same); ${environment.runs} runs per figure; figures are median (min to max).`, "");

  lines.push("## Start-up: process start to the home page's load event (ms)", "");
  const musicFromStart = (key) => summarize(ok(results[key].warm).map((r) => (r.musicStartAfterLoadMs === null ? null : r.startupMs + r.musicStartAfterLoadMs)));
  row("Contender", "Warm", "Cold", "App ÷ this (warm)", "App ÷ this (cold)", "Navigation start (warm)", "Warm: start → music playing", "App ÷ this (music)", "Failed / loaded late");
  row("---", "---", "---", "---", "---", "---", "---", "---", "---");
  for (const c of all) {
    const every = [...results[c.key].warm, ...results[c.key].cold];
    const failed = every.filter((r) => !r.ok).length;
    const late = every.filter((r) => r.ok && r.loadedAfterAttach).length;
    const navigation = summarize(ok(results[c.key].warm).map((r) => r.navigationStartMs));
    row(c.name, cell(startup(c.key, "warm")), cell(startup(c.key, "cold")),
      ratio(startup("app", "warm"), startup(c.key, "warm")), ratio(startup("app", "cold"), startup(c.key, "cold")),
      cell(navigation), cell(musicFromStart(c.key)), ratio(musicFromStart("app"), musicFromStart(c.key)), `${failed} / ${late}`);
  }
  lines.push("", `Start: wall time right before the spawn. End: the page's performance.timeOrigin + loadEventEnd, read after the fact (WebDriver for the app, WebKit's inspector for MiniBrowser, DevTools for Chromium, attached 2x (warm) or 2.5x (cold) the unmeasured first run's start-up after the spawn; "loaded late" counts runs whose load came after that). Navigation start: the page's timeOrigin. Start → music playing: the load plus the music's start after it (memory table). Mind that an <audio> element delays its page's load event until its media is ready (MiniBrowser, Chromium), while the app, whose engine cannot play from its custom scheme, plays an in-memory copy it asks for when its scripts run, so its load event does not wait for the music. Cold: fresh XDG data, cache and config folders (and Chromium profile) every run, so WebKit also rebuilds GStreamer's plugin registry; the OS file cache stays warm.`, "");

  lines.push("## Idle: home page shown, animation and music running (share of one core)", "");
  const idle = (key, field, part = "share") => summarize(ok(results[key].idle).map((r) => r[field]?.[part]));
  row("Contender", "Window shown", "App ÷ this", "Display server meanwhile", "Window unmapped", "Display server meanwhile", "Loaded before / music throughout", "Failed");
  row("---", "---", "---", "---", "---", "---", "---", "---");
  for (const c of all) {
    const good = ok(results[c.key].idle);
    const unmapped = good.some((r) => r.hidden);
    row(c.name, cell(idle(c.key, "shown"), 3), ratio(idle("app", "shown"), idle(c.key, "shown")), cell(idle(c.key, "shown", "display"), 3),
      unmapped ? cell(idle(c.key, "hidden"), 3) : "", unmapped ? cell(idle(c.key, "hidden", "display"), 3) : "",
      `${good.filter((r) => r.loadedBefore).length} / ${good.filter((r) => r.musicThroughout).length} of ${good.length}`,
      results[c.key].idle.length - good.length);
  }
  lines.push("", `CPU time (user + system) of the contender's whole process tree over ${idleWindowMs / 1000} s of wall time, from /proc, with nothing attached: the page is read only afterwards to check it had loaded before the window and the music played throughout. Warm profiles; each contender started anew, measured once start-up is over (the load plus 3 s). The virtual display's server does part of the drawing, so its CPU over the same window stands beside. Unmapped: the app's window unmapped with xdotool (minimising, without a window manager here), measured after 2 s. MiniBrowser's window is resized to 800 x 600 (its page area a toolbar shorter than the app's).`, "");

  lines.push("## Start-up timeline (ms after the spawn, median)", "");
  const milestone = (key, kind, name) => summarize(ok(results[key][kind]).map((r) => r.timeline?.[name]));
  const others = all.filter((c) => c.key !== "app");
  row("Milestone", "App warm", "App cold", ...others.map((c) => `${c.key} warm`), "Source");
  row("---", "---", "---", ...others.map(() => "---"), "---");
  const sources = { domContentLoaded: "page", firstPaint: "page", firstContentfulPaint: "page", load: "page", musicPlaying: "page", webProcessStarted: "/proc" };
  for (const [name, label] of MILESTONES) {
    const one = (key, kind) => {
      const stats = milestone(key, kind, name);
      return stats ? fixed(stats.median) : "";
    };
    row(label, one("app", "warm"), one("app", "cold"), ...others.map((c) => one(c.key, "warm")), sources[name] ?? "app trace");
  }
  const answers = (kind) => {
    const paths = [...new Set(ok(results.app[kind]).flatMap((r) => Object.keys(r.answerMs ?? {})))];
    return paths
      .map((p) => ({ p, ms: summarize(ok(results.app[kind]).map((r) => r.answerMs?.[p] ?? null)) }))
      .filter((a) => a.ms)
      .sort((a, b) => b.ms.median - a.ms.median)
      .slice(0, 4)
      .map((a) => `${a.p} ${a.ms.median.toFixed(1)}`)
      .join(", ");
  };
  lines.push("", `Page milestones from navigation and paint timing (first paint: WebKit and Chromium report first-contentful-paint; "first paint" only where the engine has it) and the music's currentTime; the app's UI-process milestones from its start-up trace (TIDEWISP_TRACE_FD, benchmark only). The web process start is the first WebKitWebProcess's start time in /proc against the app's own. Longest answers in the UI process (ms summed per run, warm): ${answers("warm") || "n/a"}; cold: ${answers("cold") || "n/a"}.`, "");

  lines.push("## Memory after load, music playing (warm runs, whole process tree, MiB)", "");
  row("Contender", "RSS", "PSS", "App ÷ this (PSS)", "App ÷ this (RSS)", "Processes", "Music playing", "Music starts after load (ms)");
  row("---", "---", "---", "---", "---", "---", "---", "---");
  for (const c of all) {
    const good = ok(results[c.key].warm);
    const processes = summarize(good.map((r) => r.memory.processes));
    const playing = good.filter((r) => r.musicPlaying).length;
    row(c.name, cell(memory(c.key, "rssKiB"), 0, MiB), cell(memory(c.key, "pssKiB"), 0, MiB),
      ratio(memory("app", "pssKiB"), memory(c.key, "pssKiB")), ratio(memory("app", "rssKiB"), memory(c.key, "rssKiB")),
      processes ? fixed(processes.median) : "n/a", `${playing} of ${good.length}`,
      cell(summarize(good.map((r) => r.musicStartAfterLoadMs))));
  }
  lines.push("", "Sampled one second after the music's currentTime first advanced (up to 15 s wait), with the reading channel attached. MiniBrowser opens a 1024 x 768 window (it has no size option), the app and Chromium 800 x 600. Largest processes (median PSS, MiB): " +
    all.map((c) => `${c.key}: ${topProcesses(ok(results[c.key].warm))}`).join("; ") + ".", "");

  lines.push("## Size", "");
  row("Item", "Bytes", "MiB");
  row("---", "---", "---");
  row("App binary as built (RelWithDebInfo, with debug info)", size.binaryBytes, fixed(size.binaryBytes / MiB, 2));
  row("App binary stripped (what a package ships)", size.strippedBytes ?? "n/a", size.strippedBytes ? fixed(size.strippedBytes / MiB, 2) : "n/a");
  row(`Compressed bundle streams (${size.streams ?? "?"} files)`, size.streamBytes ?? "n/a", size.streamBytes ? fixed(size.streamBytes / MiB, 2) : "n/a");
  const overStripped = size.strippedBytes && size.streamBytes ? size.strippedBytes - size.streamBytes : null;
  const overBuilt = size.streamBytes ? size.binaryBytes - size.streamBytes : null;
  row("Stripped binary above the bundle", overStripped ?? "n/a", overStripped === null ? "n/a" : fixed(overStripped / MiB, 2));
  row("Binary as built above the bundle", overBuilt ?? "n/a", overBuilt === null ? "n/a" : fixed(overBuilt / MiB, 2));
  lines.push("");

  lines.push("## Chat latency in the app, mock service answering at once (ms)", "");
  const chatStat = (field) => (chat?.ok ? summarize(chat.samples.map((s) => s[field])) : null);
  if (chat?.ok) {
    row("Step", "Our code (→ bubble in the DOM)", "Wait for the next frame", "That frame's rendering", "Total to the next frame (rAF)", "Total to that frame rendered", "Frames (16.7 ms), median");
    row("---", "---", "---", "---", "---", "---", "---");
    row("\"Go!\" activated → user bubble", cell(chatStat("userToDomMs"), 1), cell(chatStat("userFrameWaitMs"), 1), cell(chatStat("userRenderingMs"), 1),
      cell(chatStat("userToFrameMs"), 1), cell(chatStat("userToRenderedMs"), 1), fixed(chatStat("userToRenderedMs").median / 16.7, 2));
    row("Reply arrived → persona bubble", cell(chatStat("replyToDomMs"), 1), cell(chatStat("replyFrameWaitMs"), 1), cell(chatStat("replyRenderingMs"), 1),
      cell(chatStat("replyToFrameMs"), 1), cell(chatStat("replyToRenderedMs"), 1), fixed(chatStat("replyToRenderedMs").median / 16.7, 2));
    row("For comparison: a frame with nothing changed", "", "", cell(summarize(chat.idleFrames), 1), "", "", "");
    lines.push("", `${chat.samples.length} prompts after 2 unmeasured ones; the mock saw ${chat.mockRequests} requests. Activation: the button's click(); reply arrival: the page's fetch resolving (wrapped); bubble in the DOM: a MutationObserver on the list; frame: the next requestAnimationFrame; rendered: a message posted from that callback, which runs after the frame's style, layout and paint. WebKit rounds performance.now() to 1 ms.`);
  } else {
    lines.push(`Not measured: ${chat?.error ?? "no result"}`);
  }
  lines.push("");

  lines.push("## Core micro-benchmarks (tidewisp-core-bench)", "");
  if (micro.ok) {
    row("Benchmark", "Real time per iteration", "Unit", "Throughput");
    row("---", "---", "---", "---");
    for (const r of micro.rows) {
      const throughput = r.bytesPerSecond ? `${fixed(r.bytesPerSecond.median / MiB, 0)} MiB/s` : r.itemsPerSecond ? `${fixed(r.itemsPerSecond.median / 1e6, 2)} M items/s` : "";
      row(r.name, cell(r.realTime, r.unit === "ns" ? 1 : 0), r.unit, throughput);
    }
    lines.push("");
    row("Ratio against its baseline (interleaved in one benchmark)", "Ratio", "Goal", "Met (median)");
    row("---", "---", "---", "---");
    for (const q of micro.ratios) {
      row(q.name, `${cell(q.ratio, 2)}x`, q.goal === null ? "" : `≤ ${q.goal}x`, q.goal === null ? "" : q.ratio.median <= q.goal ? "yes" : "no");
    }
  } else {
    lines.push(`Not run: ${micro.error}`);
  }
  lines.push("");

  lines.push("## Goals", "");
  row("Goal", "Measured", "Met");
  row("---", "---", "---");
  const goal = (text, value, limit, unit = "x", digits = 2) =>
    row(text, value === null || value === undefined || Number.isNaN(value) ? "n/a" : `${value.toFixed(digits)}${unit}`,
      value === null || value === undefined || Number.isNaN(value) ? "n/a" : value <= limit ? "yes" : "no");
  const rel = (a, b) => (a && b ? a.median / b.median : null);
  const idleRel = (key) => rel(idle("app", "shown"), idle(key, "shown"));
  goal("Idle CPU, window shown ≤ 0.5x Chromium's", idleRel("chromium"), 0.5);
  goal("Idle CPU, window unmapped ≤ 0.02 of a core", idle("app", "hidden")?.median, 0.02, "", 3);
  goal("Start-up (warm) ≤ 0.7x Chromium's", rel(startup("app", "warm"), startup("chromium", "warm")), 0.7);
  goal("Start-up (cold) ≤ 0.9x Chromium's", rel(startup("app", "cold"), startup("chromium", "cold")), 0.9);
  goal("Memory (PSS), music playing ≤ 0.6x Chromium's", rel(memory("app", "pssKiB"), memory("chromium", "pssKiB")), 0.6);
  goal("Memory (PSS), music playing ≤ 0.9x MiniBrowser's", rel(memory("app", "pssKiB"), memory("minibrowser", "pssKiB")), 0.9);
  goal("Start-up (warm) ≤ 1.05x MiniBrowser's", rel(startup("app", "warm"), startup("minibrowser", "warm")), 1.05);
  goal("Start-up (cold) ≤ 1.05x MiniBrowser's", rel(startup("app", "cold"), startup("minibrowser", "cold")), 1.05);
  goal("Start-up (warm) ≤ 0.5x Chromium's", rel(startup("app", "warm"), startup("chromium", "warm")), 0.5);
  goal("Start-up (cold) ≤ 0.5x Chromium's", rel(startup("app", "cold"), startup("chromium", "cold")), 0.5);
  goal("Memory (PSS) ≤ 1.1x MiniBrowser's", rel(memory("app", "pssKiB"), memory("minibrowser", "pssKiB")), 1.1);
  goal("Memory (RSS) ≤ 1.1x MiniBrowser's", rel(memory("app", "rssKiB"), memory("minibrowser", "rssKiB")), 1.1);
  goal("Stripped binary ≤ 2 MiB above the compressed bundle", overStripped === null ? null : overStripped / MiB, 2, " MiB");
  goal("\"Go!\" → user bubble in the next frame, ≤ 16.7 ms (median)", chatStat("userToFrameMs")?.median, 16.7, " ms", 1);
  goal("\"Go!\" → user bubble rendered ≤ 16.7 ms (median)", chatStat("userToRenderedMs")?.median, 16.7, " ms", 1);
  goal("Reply → persona bubble in the next frame, ≤ 16.7 ms (median)", chatStat("replyToFrameMs")?.median, 16.7, " ms", 1);
  goal("Reply → persona bubble rendered ≤ 16.7 ms (median)", chatStat("replyToRenderedMs")?.median, 16.7, " ms", 1);
  lines.push("");
  lines.push(`Whole run: ${environment.seconds} s.`, "");
  return lines.join("\n");
}

main()
  .catch((error) => {
    log(`bench: ${error?.stack ?? error}`);
    process.exitCode = 1;
  })
  .finally(stopAllNow);
