// Process helpers for the end-to-end tests, the benchmark and the shells' own checks: programs
// started in process groups of their own (so whatever they start ends with them), their process
// trees and memory from /proc, a private virtual display, WebKitWebDriver, free loopback ports.
// Nothing started here outlives the run: stopAll() or stopProcess() in the normal course, and a
// kill of every group when the process exits or gets a signal. With
// $TIDEWISP_E2E_RUN_DIR set, each group is also listed in its file `pids`, so that a stage
// script can stop them even when the test process itself dies.

import { spawn } from 'node:child_process';
import { appendFileSync, readFileSync, readdirSync } from 'node:fs';
import net from 'node:net';
import path from 'node:path';

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Wall-clock milliseconds with sub-millisecond resolution, on the same clock as the pages'
// performance.timeOrigin.
export const wallNow = () => performance.timeOrigin + performance.now();

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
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
      const socket = net.connect(port, '127.0.0.1');
      socket.on('connect', () => {
        socket.destroy();
        resolve(true);
      });
      socket.on('error', () => resolve(false));
    });
    if (ok) return;
    await sleep(50);
  }
  throw new Error(`nothing listens on port ${port} after ${timeoutMs} ms`);
}

// --- Programs in process groups of their own ---------------------------------------------

const started = new Set();
const cleanups = [];

function recordGroup(pid) {
  const runDir = process.env.TIDEWISP_E2E_RUN_DIR;
  if (runDir && pid) appendFileSync(path.join(runDir, 'pids'), `${pid}\n`);
}

export const hasExited = (child) => child.exitCode !== null || child.signalCode !== null || child.pid === undefined;

// Starts a program in a process group of its own. The child gets `displayName`, `output` (its
// standard output and error, the latest 100 to 200 kB), `exited` (a promise of its exit code and
// signal) and `startedAt` (the wall time right before the spawn). `extraFds` become its
// descriptors 3, 4, ...
export function startProcess(command, args, { env = process.env, stdio = ['ignore', 'pipe', 'pipe'], extraFds = [], name = command } = {}) {
  const startedAt = wallNow();
  const child = spawn(command, args, { env, stdio: [...stdio, ...extraFds], detached: true });
  child.displayName = name;
  child.startedAt = startedAt;
  child.output = '';
  const collect = (chunk) => {
    child.output += chunk.toString();
    if (child.output.length > 200_000) child.output = child.output.slice(-100_000);
  };
  child.stdout?.on('data', collect);
  child.stderr?.on('data', collect);
  child.exited = new Promise((resolve) => {
    child.once('exit', (code, signal) => resolve({ code, signal }));
    child.once('error', (error) => {
      child.output += `\n${error.message}`;
      if (child.pid === undefined) resolve({ code: null, signal: null }); // it never ran
    });
  });
  started.add(child);
  recordGroup(child.pid);
  return child;
}

function signal(pid, name) {
  try {
    process.kill(pid, name);
  } catch {
    // Already gone.
  }
}

// Ends a started program: its process group, then any descendant left over, and processes
// that re-parented themselves away but name `marker` (a unique profile folder) on their
// command line; SIGTERM first, SIGKILL for what is left after 3 s.
export async function stopProcess(child, marker) {
  if (!child || !started.has(child)) return;
  started.delete(child);
  if (child.pid === undefined) return;
  const tree = processTree(child.pid, marker);
  signal(-child.pid, 'SIGTERM');
  for (const pid of tree) signal(pid, 'SIGTERM');
  const deadline = Date.now() + 3000;
  while (Date.now() < deadline && (!hasExited(child) || tree.some(isAlive))) await sleep(50);
  signal(-child.pid, 'SIGKILL');
  for (const pid of tree) if (isAlive(pid)) signal(pid, 'SIGKILL');
  await child.exited;
}

// Registers a clean-up step run by stopAll, latest first.
export function onStop(step) {
  cleanups.push(step);
}

export async function stopAll() {
  while (cleanups.length > 0) {
    try {
      await cleanups.pop()();
    } catch (error) {
      console.error('clean-up step failed:', error);
    }
  }
  await Promise.all([...started].map((child) => stopProcess(child)));
}

// Last resort on an error, an exit or a signal: every group and its descendants, at once.
export function stopAllNow() {
  for (const child of started) {
    if (child.pid === undefined) continue;
    const tree = processTree(child.pid);
    signal(-child.pid, 'SIGKILL');
    for (const pid of tree) signal(pid, 'SIGKILL');
  }
  started.clear();
}

// A signal (a stage's time-out, Ctrl+C) ends the run; clean-ups of a program's own that must
// run then belong in an 'exit' listener.
process.on('exit', stopAllNow);
for (const [name, number] of [['SIGINT', 2], ['SIGTERM', 15], ['SIGHUP', 1]]) {
  process.once(name, () => {
    stopAllNow();
    process.exit(128 + number);
  });
}

// --- Process trees and memory --------------------------------------------------------------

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
      const text = readFileSync(`/proc/${pid}/task/${task}/children`, 'utf8').trim();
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
    for (const entry of readdirSync('/proc')) {
      if (!/^\d+$/.test(entry) || seen.has(Number(entry))) continue;
      try {
        if (readFileSync(`/proc/${entry}/cmdline`, 'utf8').includes(marker)) {
          for (const extra of processTree(Number(entry))) seen.add(extra);
        }
      } catch {
        // Gone meanwhile.
      }
    }
  }
  return [...seen];
}

export function isAlive(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2)[0] !== 'Z';
  } catch {
    return false;
  }
}

function processName(pid) {
  try {
    return readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
  } catch {
    return '?';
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
      text = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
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

// --- Programs the tests and the benchmark need ---------------------------------------------

// Resolves with the first line the child writes to stdout.
export function firstLine(child, what, timeoutMs = 15000) {
  return new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error(`${what} printed nothing within ${timeoutMs} ms`)), timeoutMs);
    child.stdout.on('data', (chunk) => {
      text += chunk.toString();
      const end = text.indexOf('\n');
      if (end >= 0) {
        clearTimeout(timer);
        resolve(text.slice(0, end).trim());
      }
    });
    child.exited.then(({ code, signal }) => {
      clearTimeout(timer);
      reject(new Error(`${what} exited (${code ?? signal}) before it was ready: ${child.output}`));
    });
  });
}

// Xvfb on a display number it picks itself (-displayfd), so that it never races another
// display on the machine: `display` is ":N", `process` the server.
export async function startVirtualDisplay() {
  const xvfb = startProcess('Xvfb', ['-displayfd', '1', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp', '-noreset'], {
    name: 'Xvfb',
  });
  const number = await firstLine(xvfb, 'Xvfb');
  return { display: `:${number}`, process: xvfb };
}

export async function waitForHttp(url, child, what, timeoutMs = 15000) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (hasExited(child)) throw new Error(`${what} exited: ${child.output}`);
    try {
      const response = await fetch(url);
      if (response.ok) return;
    } catch {}
    await sleep(100);
  }
  throw new Error(`${what} did not answer at ${url} within ${timeoutMs} ms: ${child.output}`);
}

// WebKitWebDriver on a free loopback port; the app it launches inherits `env`.
export async function startWebKitWebDriver(env) {
  const port = await freePort();
  const driver = startProcess('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], {
    env,
    name: 'WebKitWebDriver',
  });
  const url = `http://127.0.0.1:${port}`;
  await waitForHttp(`${url}/status`, driver, 'WebKitWebDriver');
  return { url, process: driver };
}
