// Process helpers: launching a contender in its own process group, walking its process tree,
// summing its memory, and ending every process it started.
import { spawn } from "node:child_process";
import { readFileSync, readdirSync } from "node:fs";
import net from "node:net";

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Wall-clock milliseconds with sub-millisecond resolution, on the same clock as the pages'
// performance.timeOrigin.
export const wallNow = () => performance.timeOrigin + performance.now();

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

export async function waitForPort(port, timeoutMs, alive = () => true) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (!alive()) throw new Error(`the process behind port ${port} ended`);
    const ok = await new Promise((resolve) => {
      const socket = net.connect(port, "127.0.0.1");
      socket.on("connect", () => {
        socket.destroy();
        resolve(true);
      });
      socket.on("error", () => resolve(false));
    });
    if (ok) return;
    await sleep(50);
  }
  throw new Error(`nothing listens on port ${port} after ${timeoutMs} ms`);
}

const launched = new Set();

// Starts a program in a process group of its own; `startedAt` is the wall time taken right
// before the spawn, the start reference used for every contender alike. `extraFds` become the
// child's descriptors 3, 4, ...
export function launch(command, args, { env, logFile, extraFds = [] } = {}) {
  const startedAt = wallNow();
  const child = spawn(command, args, { env, detached: true, stdio: ["ignore", "pipe", "pipe", ...extraFds] });
  let log = "";
  const keep = (chunk) => {
    if (log.length < 20000) log += chunk;
  };
  child.stdout.on("data", keep);
  child.stderr.on("data", keep);
  const handle = { child, pid: child.pid, startedAt, exited: false, log: () => log, logFile };
  child.on("exit", () => {
    handle.exited = true;
  });
  child.on("error", () => {
    handle.exited = true;
  });
  launched.add(handle);
  return handle;
}

export function childrenOf(pid) {
  const found = [];
  let tasks = [];
  try {
    tasks = readdirSync(`/proc/${pid}/task`);
  } catch {
    return found;
  }
  for (const task of tasks) {
    try {
      const text = readFileSync(`/proc/${pid}/task/${task}/children`, "utf8").trim();
      if (text) found.push(...text.split(/\s+/).map(Number));
    } catch {
      // The task ended meanwhile.
    }
  }
  return found;
}

// The process and all its descendants, plus processes that re-parented themselves away but
// still name `marker` (a unique profile folder) on their command line.
export function processTree(pid, marker) {
  const seen = new Set();
  const queue = [pid];
  while (queue.length) {
    const current = queue.pop();
    if (seen.has(current)) continue;
    seen.add(current);
    queue.push(...childrenOf(current));
  }
  if (marker) {
    for (const entry of readdirSync("/proc")) {
      if (!/^\d+$/.test(entry) || seen.has(Number(entry))) continue;
      try {
        if (readFileSync(`/proc/${entry}/cmdline`, "utf8").includes(marker)) {
          for (const extra of processTree(Number(entry))) seen.add(extra);
        }
      } catch {
        // Gone meanwhile.
      }
    }
  }
  return [...seen];
}

function processName(pid) {
  try {
    return readFileSync(`/proc/${pid}/comm`, "utf8").trim();
  } catch {
    return "?";
  }
}

// Resident and proportional set size in KiB, summed over the processes (smaps_rollup).
export function memoryOf(pids) {
  let rss = 0;
  let pss = 0;
  const byName = {};
  for (const pid of pids) {
    let text;
    try {
      text = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
    } catch {
      continue;
    }
    const r = Number(/^Rss:\s+(\d+)/m.exec(text)?.[1] ?? 0);
    const p = Number(/^Pss:\s+(\d+)/m.exec(text)?.[1] ?? 0);
    rss += r;
    pss += p;
    const name = processName(pid);
    byName[name] ??= { count: 0, rss: 0, pss: 0 };
    byName[name].count += 1;
    byName[name].rss += r;
    byName[name].pss += p;
  }
  return { rssKiB: rss, pssKiB: pss, processes: pids.length, byName };
}

function signal(pid, name) {
  try {
    process.kill(pid, name);
  } catch {
    // Already gone.
  }
}

// Ends a launched program: its process group, then any descendant left over, by id.
export async function stop(handle, marker) {
  if (!handle || !launched.has(handle)) return;
  const tree = processTree(handle.pid, marker);
  signal(-handle.pid, "SIGTERM");
  for (const pid of tree) signal(pid, "SIGTERM");
  const deadline = Date.now() + 3000;
  while (Date.now() < deadline && tree.some((pid) => isAlive(pid))) await sleep(50);
  signal(-handle.pid, "SIGKILL");
  for (const pid of tree) if (isAlive(pid)) signal(pid, "SIGKILL");
  launched.delete(handle);
}

export function isAlive(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    return stat.slice(stat.lastIndexOf(")") + 2)[0] !== "Z";
  } catch {
    return false;
  }
}

// Last resort on an error or a signal: nothing this run started stays behind.
export function stopAllNow() {
  for (const handle of launched) {
    const tree = processTree(handle.pid);
    signal(-handle.pid, "SIGKILL");
    for (const pid of tree) signal(pid, "SIGKILL");
  }
  launched.clear();
}
