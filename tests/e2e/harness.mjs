// What the end-to-end suites share: where the app and its tools are, a made-up key, temporary
// folders, a virtual display and the asset server. The processes are started and stopped by
// tests/lib/processes.mjs (re-exported here); the suites call stopAll() from their `after`
// hooks.

import { mkdirSync, mkdtempSync, rmSync, existsSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { firstLine, onStop, startProcess, startVirtualDisplay } from '../lib/processes.mjs';

export {
  freePort,
  onStop,
  startProcess,
  startWebKitWebDriver,
  stopAll,
  stopProcess,
} from '../lib/processes.mjs';

export const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const buildDir = process.env.TIDEWISP_BUILD_DIR
  ? path.resolve(process.env.TIDEWISP_BUILD_DIR)
  : path.join(repoRoot, 'build');
export const appBinary = process.env.TIDEWISP_APP ?? path.join(buildDir, 'native/linux/tidewisp');
export const assetServerBinary =
  process.env.TIDEWISP_ASSET_SERVER ?? path.join(buildDir, 'native/tools/asset-server/tidewisp-asset-server');
export const artifactsDir = path.join(buildDir, 'e2e-artifacts');

// A made-up API key of the real key's shape: 39 characters.
export const FAKE_API_KEY = 'AIzaSyE2E-made-up-key_0123456789abcdefg';

export function tempDir(prefix) {
  const dir = mkdtempSync(path.join(process.env.TIDEWISP_E2E_RUN_DIR || os.tmpdir(), `${prefix}-`));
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

// Xvfb on a display number it picks itself; resolves to ":N".
export async function startXvfb() {
  return (await startVirtualDisplay()).display;
}

// The front end served over plain HTTP from the embedded bundle.
export async function startAssetServer() {
  requireBinary(assetServerBinary, 'tidewisp-asset-server');
  const server = startProcess(assetServerBinary, ['--port', '0'], { name: 'asset server' });
  const url = await firstLine(server, 'tidewisp-asset-server');
  if (!/^http:\/\/127\.0\.0\.1:\d+\/$/.test(url)) throw new Error(`unexpected asset server greeting: ${url}`);
  return { url: url.replace(/\/$/, ''), process: server };
}
