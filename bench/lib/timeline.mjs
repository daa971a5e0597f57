// The app's start-up timeline: where the time from the spawn to the music goes. Milestones come
// from three places, each the most direct one available:
// - the page itself (navigation and paint timing, the music's currentTime), read after the fact;
// - the kernel: when the web process started, from /proc (10 ms ticks, relative to the app);
// - the app's trace (TIDEWISP_TRACE_FD), for what happens inside the UI process:
//   GTK ready, the web process initialising, each asset request and its answer.
import { closeSync, openSync, readFileSync } from "node:fs";

// Page milestones on the wall clock, like performance.timeOrigin.
export const PAGE_TIMELINE = `JSON.stringify((() => {
  const nav = performance.getEntriesByType("navigation")[0];
  const at = (value) => (nav && value > 0 ? performance.timeOrigin + value : null);
  const paint = (name) => {
    const entry = performance.getEntriesByType("paint").find((e) => e.name === name);
    return entry ? performance.timeOrigin + entry.startTime : null;
  };
  return {
    responseStart: at(nav?.responseStart),
    domContentLoaded: at(nav?.domContentLoadedEventStart),
    firstPaint: paint("first-paint"),
    firstContentfulPaint: paint("first-contentful-paint"),
    loadEventEnd: at(nav?.loadEventEnd),
  };
})())`;

// Rows of the report, in start-up order.
export const MILESTONES = [
  ["shellStart", "Shell entered (libraries loaded)"],
  ["gtkReady", "GTK ready"],

  ["webProcessStarted", "Web process started (/proc, 10 ms ticks)"],
  ["webProcessInit", "Web process initialising (asks for extensions)"],
  ["firstAssetRequest", "First asset request"],
  ["firstAssetAnswered", "First asset answered"],
  ["domContentLoaded", "DOMContentLoaded"],
  ["firstPaint", "First paint"],
  ["firstContentfulPaint", "First contentful paint"],
  ["load", "load event end"],
  ["musicRequested", "Music requested (last time)"],
  ["musicAnswered", "Music answered (last time)"],
  ["musicPlaying", "Music playing"],
];

// A trace file for one run: the descriptor to hand the app and a reader for afterwards.
export function traceFile(path) {
  const fd = openSync(path, "w");
  return {
    fd,
    env: { TIDEWISP_TRACE_FD: "3" },
    read() {
      closeSync(fd);
      return parseTrace(readFileSync(path, "utf8"));
    },
  };
}

export function parseTrace(text) {
  const events = [];
  for (const line of text.split("\n")) {
    const match = /^(\S+) (\d+(?:\.\d+)?)(?: (.*))?$/.exec(line);
    if (match) events.push({ name: match[1], at: Number(match[2]), detail: match[3] ?? "" });
  }
  return events;
}

// Start of every process in the tree relative to the root's, in ms (clock ticks of 10 ms).
export function processStartsMs(rootPid, pids) {
  const startTicks = (pid) => {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
      return Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[19]);
    } catch {
      return null;
    }
  };
  const name = (pid) => {
    try {
      return readFileSync(`/proc/${pid}/comm`, "utf8").trim();
    } catch {
      return "?";
    }
  };
  const root = startTicks(rootPid);
  if (root === null) return [];
  return pids
    .map((pid) => ({ name: name(pid), offsetMs: ((startTicks(pid) ?? NaN) - root) * 10 }))
    .filter((p) => Number.isFinite(p.offsetMs));
}

// Milestones in ms after `startedAt` (the wall time right before the spawn); null where unseen.
export function timelineOf({ startedAt, trace, page, processes, musicStartedAt }) {
  const first = (name) => trace.find((e) => e.name === name)?.at ?? null;
  const last = (name, detail) => trace.filter((e) => e.name === name && e.detail === detail).at(-1)?.at ?? null;
  const webProcess = processes.filter((p) => p.name.startsWith("WebKitWebProces")).map((p) => p.offsetMs);
  const since = (at) => (at === null || at === undefined ? null : at - startedAt);
  return {
    shellStart: since(first("shell-start")),
    gtkReady: since(first("gtk-ready")),
    webProcessInit: since(first("web-process-init")),
    webProcessStarted: webProcess.length ? Math.min(...webProcess) : null,
    firstAssetRequest: since(first("asset-request")),
    firstAssetAnswered: since(first("asset-answered")),
    domContentLoaded: since(page?.domContentLoaded),
    firstPaint: since(page?.firstPaint),
    firstContentfulPaint: since(page?.firstContentfulPaint),
    load: since(page?.loadEventEnd),
    musicRequested: since(last("asset-request", "/brooksong.mp3")),
    musicAnswered: since(last("asset-answered", "/brooksong.mp3")),
    musicPlaying: since(musicStartedAt),
  };
}

// Time the UI process spent answering each path, summed over a run's requests (ms).
export function answerTimes(trace) {
  const open = new Map();
  const spent = {};
  for (const e of trace) {
    if (e.name === "asset-request") open.set(e.detail, e.at);
    if (e.name === "asset-answered" && open.has(e.detail)) {
      spent[e.detail] = (spent[e.detail] ?? 0) + e.at - open.get(e.detail);
      open.delete(e.detail);
    }
  }
  return spent;
}

export const rendererOf = (trace) => trace.find((e) => e.name === "renderer")?.detail ?? null;
