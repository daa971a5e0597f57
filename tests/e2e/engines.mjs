// The two engines behind one small page interface, so that every end-to-end case
// is written once: WebKit is the real app driven through WebKitWebDriver (with
// the repository's WebDriver client, webdriver.mjs),
// Chromium is Debian's chromium driven by playwright-core against the asset
// server. Both expose the same methods (goto, evaluate, type, click, press,
// screenshot, setViewport, reload, back, consoleErrors, ...).

import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { chromium } from 'playwright-core';
import {
  appBinary,
  ensureArtifactsDir,
  FAKE_API_KEY,
  onStop,
  requireBinary,
  startAssetServer,
  stopProcess,
  startWebKitWebDriver,
  startXvfb,
  tempDir,
} from './harness.mjs';
import { createSession, Key } from './webdriver.mjs';

const PAGE_LOAD_TIMEOUT_MS = 20000;
const SESSION_TIMEOUT_MS = 30000;
const COMMAND_TIMEOUT_MS = 45000;

// Records the page's own console errors and warnings and its uncaught errors.
// WebKitWebDriver has no log interface, so the page keeps them itself.
const CONSOLE_CAPTURE = `(() => {
  if (window.__e2eConsole) return;
  const record = { errors: [], warnings: [] };
  Object.defineProperty(window, '__e2eConsole', { value: record });
  const show = (value) => value instanceof Error ? value.name + ': ' + value.message : String(value);
  for (const [method, list] of [['error', record.errors], ['warn', record.warnings]]) {
    const original = console[method];
    console[method] = function (...values) {
      list.push(values.map(show).join(' '));
      return original.apply(this, values);
    };
  }
  addEventListener('error', (event) => record.errors.push('uncaught: ' + event.message));
  addEventListener('unhandledrejection', (event) => record.errors.push('unhandled rejection: ' + show(event.reason)));
})();`;

// Functions are sent to the page as source text; arguments as JSON values.
function callSource(fn) {
  return `return (${fn}).apply(null, arguments);`;
}

class Page {
  async waitFor(fn, { timeout = 10000, interval = 50, message } = {}, ...args) {
    const deadline = Date.now() + timeout;
    let last;
    for (;;) {
      last = await this.evaluate(fn, ...args);
      if (last) return last;
      if (Date.now() > deadline) {
        throw new Error(`${message ?? 'condition'} not met within ${timeout} ms (${fn.toString().slice(0, 200)})`);
      }
      await new Promise((resolve) => setTimeout(resolve, interval));
    }
  }

  async consoleErrors() {
    return this.evaluate(() => (window.__e2eConsole ? [...window.__e2eConsole.errors] : null));
  }

  async consoleWarnings() {
    return this.evaluate(() => (window.__e2eConsole ? [...window.__e2eConsole.warnings] : null));
  }

  async clearConsole() {
    await this.evaluate(() => {
      if (!window.__e2eConsole) return;
      window.__e2eConsole.errors.length = 0;
      window.__e2eConsole.warnings.length = 0;
    });
  }

  screenshotPath(name) {
    return path.join(ensureArtifactsDir(), `${this.name}-${name}.png`);
  }
}

class WebKitPage extends Page {
  constructor(session, origin, display) {
    super();
    this.name = 'webkit';
    this.session = session;
    this.origin = origin;
    this.display = display;
    this.canRoute = false;
    this.canEmulateColorScheme = false;
  }

  // Set once a WebDriver command got no answer: the app is taken as frozen.
  get unresponsive() {
    return this.session.unresponsive;
  }

  async afterNavigation() {
    await this.session.execute(CONSOLE_CAPTURE);
  }

  async goto(pagePath) {
    await this.session.navigateTo(this.origin + pagePath);
    await this.afterNavigation();
  }

  async reload() {
    await this.session.refresh();
    await this.afterNavigation();
  }

  async back() {
    await this.session.back();
    await this.afterNavigation();
  }

  evaluate(fn, ...args) {
    return this.session.execute(callSource(fn), args);
  }

  async click(selector) {
    await this.session.click(selector);
  }

  // Types like a user. WebKitWebDriver drops characters outside the Basic
  // Multilingual Plane, so such text is put into the field the way an input
  // method would: the value changes and an input event follows.
  async type(selector, text) {
    if (/[\u{10000}-\u{10FFFF}]/u.test(text)) {
      await this.evaluate(
        (sel, value) => {
          const field = document.querySelector(sel);
          field.focus();
          field.value = value;
          field.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertText', data: value }));
        },
        selector,
        text,
      );
      return;
    }
    await this.session.sendKeys(selector, text);
  }

  async pressEnter(selector) {
    await this.session.sendKeys(selector, Key.ENTER);
  }

  // Taken from the X server: with WebKit's shared-memory renderer, WebKitWebDriver's own
  // screenshot of a page that paints nothing new waits for a frame that never comes.
  async screenshot(name) {
    const file = this.screenshotPath(name);
    execFileSync('import', ['-window', 'root', file], { env: { ...process.env, DISPLAY: this.display } });
    return file;
  }

  // Sizes the window so that the viewport gets the wanted size; the window
  // frame (if any) is measured and added.
  async setViewport(width, height) {
    let targetWidth = width;
    let targetHeight = height;
    for (let attempt = 0; attempt < 3; attempt++) {
      await this.session.setWindowRect({ width: targetWidth, height: targetHeight });
      const inner = await this.waitFor(
        (w, h) => innerWidth === w && innerHeight === h && { w: innerWidth, h: innerHeight },
        { timeout: 1500 },
        width,
        height,
      ).catch(() => null);
      if (inner) return;
      const size = await this.evaluate(() => ({ w: innerWidth, h: innerHeight }));
      targetWidth += width - size.w;
      targetHeight += height - size.h;
    }
    const size = await this.evaluate(() => `${innerWidth} x ${innerHeight}`);
    throw new Error(`could not size the viewport to ${width} x ${height}; it is ${size}`);
  }

  // The last lines of the driver's and the app's output that match `pattern`.
  engineLog(pattern) {
    const lines = (this.driverProcess?.output ?? '').split('\n').filter((line) => pattern.test(line));
    return lines.length > 0 ? `\n--- app output:\n${lines.slice(-20).join('\n')}` : '';
  }

  async close() {
    if (this.unresponsive) await stopProcess(this.driverProcess);
    else await this.session.delete();
  }
}

class ChromiumPage extends Page {
  constructor(page, origin) {
    super();
    this.name = 'chromium';
    this.page = page;
    this.origin = origin;
    this.canRoute = true;
    this.canEmulateColorScheme = true;
  }

  async goto(pagePath) {
    await this.page.goto(this.origin + pagePath, { waitUntil: 'load' });
  }

  async reload() {
    await this.page.reload({ waitUntil: 'load' });
  }

  async back() {
    await this.page.goBack({ waitUntil: 'load' });
  }

  evaluate(fn, ...args) {
    return this.page.evaluate(
      ([source, values]) => new Function(source).apply(null, values),
      [callSource(fn), args],
    );
  }

  async click(selector) {
    await this.page.click(selector);
  }

  async type(selector, text) {
    await this.page.locator(selector).pressSequentially(text);
  }

  async pressEnter(selector) {
    await this.page.press(selector, 'Enter');
  }

  async screenshot(name) {
    const file = this.screenshotPath(name);
    await this.page.screenshot({ path: file });
    return file;
  }

  async setViewport(width, height) {
    await this.page.setViewportSize({ width, height });
  }

  async setColorScheme(colorScheme) {
    await this.page.emulateMedia({ colorScheme });
  }

  // Makes every request for `pathname` fail at the network level.
  async failRequests(pathname) {
    await this.page.route(
      (url) => url.pathname === pathname,
      (route) => route.abort('failed'),
    );
  }

  async stopFailingRequests() {
    await this.page.unrouteAll({ behavior: 'ignoreErrors' });
  }

  async close() {
    await this.page.context().browser().close();
  }
}

let sharedDisplay;

// The real app under WebKitWebDriver on a private virtual display (one display
// for every launch of this test process).
export async function launchWebKit({ mockUrl, apiKey = FAKE_API_KEY }) {
  requireBinary(appBinary, 'the tidewisp app');
  sharedDisplay ??= process.env.TIDEWISP_E2E_DISPLAY || startXvfb();
  const display = await sharedDisplay;
  const home = tempDir('webkit-profile');
  const env = {
    ...process.env,
    DISPLAY: display,
    TIDEWISP_AUTOMATION: 'true',
    GOOGLE_GEMINI_BASE_URL: mockUrl,
    GEMINI_API_KEY: apiKey,
    XDG_DATA_HOME: path.join(home, 'data'),
    XDG_CACHE_HOME: path.join(home, 'cache'),
    XDG_CONFIG_HOME: path.join(home, 'config'),
    GST_PLUGIN_FEATURE_RANK: 'pulsesink:NONE,jackaudiosink:NONE,oss4sink:NONE,openalsink:NONE,osssink:NONE',
    NO_AT_BRIDGE: '1',
  };
  delete env.WAYLAND_DISPLAY;
  const server = await startWebKitWebDriver(env);
  let session;
  try {
    session = await createSession(
      server.url,
      { 'webkitgtk:browserOptions': { binary: appBinary, args: [] } },
      { timeoutMs: SESSION_TIMEOUT_MS, commandTimeoutMs: COMMAND_TIMEOUT_MS },
    );
  } catch (error) {
    throw new Error(`no WebDriver session with the app: ${error.message}\n--- WebKitWebDriver and app output:\n${server.process.output}`);
  }
  const page = new WebKitPage(session, process.env.TIDEWISP_E2E_WEBKIT_ORIGIN ?? 'tidewisp://localhost', display);
  page.driverProcess = server.process;
  await session.setTimeouts({ pageLoad: PAGE_LOAD_TIMEOUT_MS, script: 30000 });
  onStop(() => (page.unresponsive ? undefined : session.delete().catch(() => {})));
  return page;
}

// Chromium against the asset server, with the settings the shell would inject.
export async function launchChromium({ mockUrl, apiKey = FAKE_API_KEY }) {
  const assets = await startAssetServer();
  const browser = await chromium.launch({
    executablePath: process.env.TIDEWISP_E2E_CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--no-first-run',
      '--disable-dev-shm-usage',
      // The shell lets the page's music start without a gesture, as the app's web views do.
      '--autoplay-policy=no-user-gesture-required',
    ],
  });
  onStop(() => browser.close().catch(() => {}));
  const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
  const settings = { apiKey, apiBaseUrl: mockUrl };
  await context.addInitScript(
    ({ origin, settings }) => {
      if (location.origin !== origin) return;
      Object.defineProperty(window, 'tidewispSettings', {
        value: Object.freeze({ ...settings }),
        enumerable: true,
        writable: false,
        configurable: false,
      });
    },
    { origin: assets.url, settings },
  );
  await context.addInitScript(CONSOLE_CAPTURE);
  const page = await context.newPage();
  page.setDefaultTimeout(PAGE_LOAD_TIMEOUT_MS);
  return new ChromiumPage(page, assets.url);
}
