// The automation switch, checked with WebKitWebDriver launching the app (needs a display):
// TIDEWISP_AUTOMATION=true gives a session on the app's own view, named "tidewisp" 0.1.0, in
// which page script sees asset answers with status, reason, type and CORS header (one byte
// range answered with just that part) and a refused GOOGLE_GEMINI_BASE_URL is not in the page's settings; ending the
// session ends the app; any other value keeps automation closed while the app runs.
// Usage: node automation_check.mjs APP_BINARY
import { spawnSync } from 'node:child_process';
import path from 'node:path';
import { childrenOf, isAlive, sleep, startWebKitWebDriver, stopAll, stopProcess } from '../../../tests/lib/processes.mjs';
import { createSession } from '../../../tests/e2e/webdriver.mjs';

let failures = 0;

function check(ok, what) {
  console.log(`${ok ? 'ok' : 'FAILED'}: ${what}`);
  if (!ok) failures += 1;
}

function driverEnv(automation, extra = {}) {
  const env = { ...process.env, ...extra };
  delete env.TIDEWISP_AUTOMATION;
  if (automation !== undefined) env.TIDEWISP_AUTOMATION = automation;
  return env;
}

// The visible window titled Tidewisp that `pid` shows, if any.
function windowOf(pid) {
  const found = spawnSync('xdotool', ['search', '--all', '--onlyvisible', '--pid', String(pid), '--name', '^Tidewisp$'], { encoding: 'utf8' });
  return found.stdout.trim().split('\n')[0] || null;
}

async function openSession(app) {
  // Plain http to another host would carry the key in clear text: refused, never handed on.
  const server = await startWebKitWebDriver(driverEnv('true', { GOOGLE_GEMINI_BASE_URL: 'http://192.0.2.7:8089' }));
  try {
    let session;
    try {
      session = await createSession(server.url, {
        'webkitgtk:browserOptions': { binary: app, args: ['--ignored-argument'] },
      }, { timeoutMs: 60000, commandTimeoutMs: 60000 });
      check(true, 'session opened');
    } catch (error) {
      check(false, `session opened (${error.message})`);
      return;
    }
    const { browserName, browserVersion } = session.capabilities;
    check(browserName === 'tidewisp', `browser name ${JSON.stringify(browserName)}`);
    check(String(browserVersion ?? '').startsWith('0.1'), `browser version ${JSON.stringify(browserVersion)}`);

    const state = await session.execute('return [location.href, typeof tidewispSettings, document.readyState]');
    check(state[0] === 'tidewisp://localhost/' && state[1] === 'object',
      `the session drives the app's own view (${JSON.stringify(state)})`);
    const base = await session.execute('return [tidewispSettings.apiBaseUrl === undefined, Object.keys(tidewispSettings).join()]');
    check(base[0] === true && base[1] === 'apiKey,model',
      `a refused GOOGLE_GEMINI_BASE_URL does not reach the page (${JSON.stringify(base)})`);

    const answer = await session.executeAsync(`const done = arguments[arguments.length - 1];
      fetch('/about.txt', { headers: { Range: 'bytes=0-1' } })
        .then(async (r) => done([r.status, r.statusText, r.headers.get('content-type'),
          r.headers.get('access-control-allow-origin'), String(r.headers.get('content-range')).startsWith('bytes 0-1/'),
          [...r.headers.keys()].length, (await r.text()).length]))
        .catch((e) => done(String(e)));`).catch((error) => error.message);
    check(Array.isArray(answer) &&
      JSON.stringify(answer) === JSON.stringify([206, 'Partial Content', 'text/plain', 'tidewisp://localhost', true, 3, 2]),
      `an asset answer as page script sees it (${JSON.stringify(answer)})`);

    await session.navigateTo('tidewisp://localhost/about').catch(() => {});
    const href = await session.execute('return location.href').catch((error) => error.message);
    check(href === 'tidewisp://localhost/about', `navigation by the driver (${href})`);

    const appPids = childrenOf(server.process.pid); // the app WebKitWebDriver launched
    await session.delete().catch(() => {});
    const deadline = Date.now() + 15000;
    while (Date.now() < deadline && appPids.some(isAlive)) await sleep(100);
    check(appPids.length > 0 && !appPids.some(isAlive), 'ending the session ends the app');
  } finally {
    await stopProcess(server.process);
  }
}

// Without the switch the app offers no automation: WebKitWebDriver starts it and it shows its
// window, yet no session opens while it runs.
async function closedFor(app, automation) {
  const label = `TIDEWISP_AUTOMATION=${automation === undefined ? 'unset' : JSON.stringify(automation)}`;
  const server = await startWebKitWebDriver(driverEnv(automation));
  try {
    let opened = false;
    const request = createSession(server.url, { 'webkitgtk:browserOptions': { binary: app, args: [] } }, { timeoutMs: 120000 })
      .then(() => { opened = true; }, () => {});
    let pid;
    let window = null;
    for (const deadline = Date.now() + 60000; !window && !opened && Date.now() < deadline; await sleep(100)) {
      [pid] = childrenOf(server.process.pid);
      window = pid ? windowOf(pid) : null;
    }
    check(window !== null, `${label}: the app starts and shows its window`);
    // A session opens as the app starts when automation is on; give it more than that.
    await Promise.race([request, sleep(8000)]);
    check(window !== null && !opened && isAlive(pid), `no automation with ${label} while the app runs`);
  } finally {
    await stopProcess(server.process);
  }
}

if (process.argv.length !== 3) {
  console.error('usage: node automation_check.mjs APP_BINARY');
  process.exit(2);
}
const app = path.resolve(process.argv[2]);
try {
  await openSession(app);
  for (const value of ['TRUE', '1', undefined]) await closedFor(app, value);
} catch (error) {
  check(false, `the check itself: ${error.stack ?? error}`);
} finally {
  await stopAll();
}
console.log(failures === 0 ? 'automation check passed' : 'automation check FAILED');
process.exit(failures === 0 ? 0 : 1);
