// Process management for the end-to-end suites: a virtual display, the WebDriver
// server, the asset server, temporary folders. Everything started here is
// stopped by stopAll(), which the suites call from their `after` hooks; the
// process groups are also listed in $TIDEWISP_E2E_RUN_DIR/pids so that the stage
// script can stop them even when the test process itself dies.

import { spawn } from 'node:child_process';
import { appendFileSync, mkdirSync, mkdtempSync, rmSync, existsSync } from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const buildDir = process.env.TIDEWISP_BUILD_DIR
  ? path.resolve(process.env.TIDEWISP_BUILD_DIR)
  : path.join(repoRoot, 'build');
export const appBinary = process.env.TIDEWISP_APP ?? path.join(buildDir, 'native/linux/tidewisp');
export const assetServerBinary =
  process.env.TIDEWISP_ASSET_SERVER ?? path.join(buildDir, 'native/tools/asset-server/tidewisp-asset-server');
export const artifactsDir = path.join(buildDir, 'e2e-artifacts');

// A made-up service key of the real key's shape: 39 characters.
export const FAKE_API_KEY = 'AIzaSyE2E-made-up-key_0123456789abcdefg';

const children = new Set();
const cleanups = [];

function recordGroup(pid) {
  const runDir = process.env.TIDEWISP_E2E_RUN_DIR;
  if (runDir && pid) appendFileSync(path.join(runDir, 'pids'), `${pid}\n`);
}

// Starts a program in its own process group so that it and whatever it starts
// (the WebDriver server starts the app) can be stopped together.
export function startProcess(command, args, { env = process.env, stdio = ['ignore', 'pipe', 'pipe'], name = command } = {}) {
  const child = spawn(command, args, { env, stdio, detached: true });
  child.displayName = name;
  child.output = '';
  const collect = (chunk) => {
    child.output += chunk.toString();
    if (child.output.length > 200_000) child.output = child.output.slice(-100_000);
  };
  child.stdout?.on('data', collect);
  child.stderr?.on('data', collect);
  child.exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
  child.once('error', (error) => {
    child.output += `\n${error.message}`;
  });
  children.add(child);
  recordGroup(child.pid);
  child.exited.then(() => children.delete(child));
  return child;
}

async function stopProcess(child) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const signalGroup = (signal) => {
    try {
      process.kill(-child.pid, signal);
    } catch {
      try {
        child.kill(signal);
      } catch {}
    }
  };
  signalGroup('SIGTERM');
  const timeout = new Promise((resolve) => setTimeout(() => resolve('timeout'), 3000));
  if ((await Promise.race([child.exited, timeout])) === 'timeout') {
    signalGroup('SIGKILL');
    await child.exited;
  }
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
  await Promise.all([...children].map(stopProcess));
}

// Last resort when the test process exits without running its hooks.
process.on('exit', () => {
  for (const child of children) {
    try {
      process.kill(-child.pid, 'SIGKILL');
    } catch {}
  }
});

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

export function tempDir(prefix) {
  const dir = mkdtempSync(path.join(process.env.TIDEWISP_E2E_RUN_DIR ?? os.tmpdir(), `${prefix}-`));
  onStop(() => rmSync(dir, { recursive: true, force: true }));
  return dir;
}

export function ensureArtifactsDir() {
  mkdirSync(artifactsDir, { recursive: true });
  return artifactsDir;
}

export function requireBinary(file, what) {
  if (!existsSync(file)) throw new Error(`${what} not found at ${file}; build the default preset first`);
  return file;
}

// Resolves with the first line the child writes to stdout.
function firstLine(child, what, timeoutMs = 15000) {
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

// Xvfb on a display number it picks itself (-displayfd); resolves to ":N".
export async function startXvfb() {
  const xvfb = startProcess('Xvfb', ['-displayfd', '1', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp', '-noreset'], {
    name: 'Xvfb',
  });
  const number = await firstLine(xvfb, 'Xvfb');
  return `:${number}`;
}

// The front end served over plain HTTP from the embedded bundle.
export async function startAssetServer() {
  requireBinary(assetServerBinary, 'tidewisp-asset-server');
  const server = startProcess(assetServerBinary, ['--port', '0'], { name: 'asset server' });
  const url = await firstLine(server, 'tidewisp-asset-server');
  if (!/^http:\/\/127\.0\.0\.1:\d+\/$/.test(url)) throw new Error(`unexpected asset server greeting: ${url}`);
  return { url: url.replace(/\/$/, ''), process: server };
}

async function waitForHttp(url, child, what, timeoutMs = 15000) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (child.exitCode !== null) throw new Error(`${what} exited: ${child.output}`);
    try {
      const response = await fetch(url);
      if (response.ok) return;
    } catch {}
    await new Promise((resolve) => setTimeout(resolve, 100));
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
