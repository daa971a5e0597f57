// CPU while nothing happens but the home page's animation and music: the share of one core
// that a contender's whole process tree uses over a window of wall time, read from /proc
// (utime + stime) before and after. Nothing is attached while the window runs: the page is read
// only afterwards, to check that it had loaded and that the music was playing throughout.
// The virtual display's server does part of the drawing for every contender, so its CPU over
// the same window is reported beside.
//
// The app is measured a second time with its window unmapped (what minimising does under a
// window manager; this display has none), and then its page read again: the music must still
// play.
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { PAGE_STATE } from "./page-readers.mjs";
import { processTree, sleep, stop, wallNow } from "./processes.mjs";

const CLOCK_TICKS_PER_S = 100;

function cpuTicks(pids) {
  let ticks = 0;
  for (const pid of pids) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      ticks += Number(fields[11]) + Number(fields[12]);
    } catch {
      // Ended meanwhile.
    }
  }
  return ticks;
}

// Share of one core used by the tree of `pid` (and by `displayPid`) over `windowMs`. Processes
// that start during the window count from zero; the tree is taken at both ends.
async function cpuShare(pid, marker, displayPid, windowMs) {
  const startTree = processTree(pid, marker);
  const before = new Map(startTree.map((p) => [p, cpuTicks([p])]));
  const displayBefore = displayPid ? cpuTicks([displayPid]) : null;
  const startedAt = wallNow();
  await sleep(windowMs);
  const endTree = processTree(pid, marker);
  const elapsedS = (wallNow() - startedAt) / 1000;
  let used = 0;
  for (const p of new Set([...startTree, ...endTree])) {
    const now = cpuTicks([p]);
    // A process gone by the end took its ticks with it; count what it had used before.
    used += (endTree.includes(p) ? now : before.get(p) ?? 0) - (before.get(p) ?? 0);
  }
  const display = displayPid ? (cpuTicks([displayPid]) - displayBefore) / CLOCK_TICKS_PER_S / elapsedS : null;
  return { share: used / CLOCK_TICKS_PER_S / elapsedS, display, processes: endTree.length };
}

// Visible top-level X windows that `pid` owns (its _NET_WM_PID), largest first.
function windowsOf(pid) {
  const run = (...args) => execFileSync("xdotool", args, { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] });
  let ids = [];
  try {
    ids = run("search", "--onlyvisible", "--pid", String(pid)).trim().split("\n").filter(Boolean);
  } catch {
    return [];
  }
  const found = [];
  for (const id of ids) {
    try {
      if (Number(run("getwindowpid", id).trim()) !== pid) continue;
      const [, w, h] = /Geometry: (\d+)x(\d+)/.exec(run("getwindowgeometry", id)) ?? [0, 0, 0];
      found.push({ id, area: Number(w) * Number(h) });
    } catch {
      // No pid property, or gone meanwhile.
    }
  }
  return found.sort((a, b) => b.area - a.area);
}

const musicPlays = (state) => state.audioPaused === false && state.audioTime > 0;

// `settleMs` after the spawn the page has loaded and the music runs (checked afterwards);
// `windowMs` of measuring then. `unmapped`: also measure with the window unmapped.
// `resizeTo`: [width, height] for a window that cannot be opened at the app's size.
export async function measureIdle(contender, profile, { settleMs, windowMs, displayPid, unmapped = false, resizeTo = null }) {
  const { handle, attach, marker } = await contender.start(profile);
  let reader = null;
  try {
    if (resizeTo) {
      const resizeAt = handle.startedAt + settleMs / 3;
      while (wallNow() < resizeAt) await sleep(100);
      const [largest] = windowsOf(handle.pid);
      if (largest) execFileSync("xdotool", ["windowsize", largest.id, String(resizeTo[0]), String(resizeTo[1])]);
    }
    const settledAt = handle.startedAt + settleMs;
    while (wallNow() < settledAt) {
      if (handle.exited) throw new Error(`${contender.key} ended early: ${handle.log().slice(-500)}`);
      await sleep(Math.min(200, settledAt - wallNow()));
    }
    const shown = await cpuShare(handle.pid, marker, displayPid, windowMs);
    let hidden = null;
    let window = null;
    if (unmapped) {
      [window] = windowsOf(handle.pid);
      if (!window) throw new Error(`${contender.key}: no visible window to unmap`);
      execFileSync("xdotool", ["windowunmap", window.id]);
      await sleep(2000);
      hidden = await cpuShare(handle.pid, marker, displayPid, windowMs);
    }
    reader = await attach();
    const state = await reader.evaluate(PAGE_STATE);
    // The music started before the first window if it has played longer than both windows.
    const windowsS = (windowMs * (unmapped ? 2 : 1) + (unmapped ? 2000 : 0)) / 1000;
    return {
      ok: true,
      shown,
      hidden,
      loadedBefore: state.loadEventEnd !== null && state.loadEventEnd < settledAt,
      musicThroughout: musicPlays(state) && state.audioTime > windowsS,
      audio: { paused: state.audioPaused, time: state.audioTime, error: state.audioError },
    };
  } catch (error) {
    return { ok: false, error: String(error?.message ?? error) };
  } finally {
    await reader?.close().catch(() => {});
    await stop(handle, marker);
  }
}
