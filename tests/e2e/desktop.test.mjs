// The app as a desktop citizen, driven the way a person drives it: xdotool keys, clicks and
// right-clicks on the real app under a virtual display, screenshots checked by their pixels.
// The context menu is read over AT-SPI as a screen reader reads it, the mute switch and the zoom
// from the file the app keeps them in; only the view state restored at start comes from the
// app's trace (TIDEWISP_TRACE_FD).
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile, execFileSync, spawnSync } from 'node:child_process';
import { chmodSync, closeSync, existsSync, openSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import {
  FAKE_API_KEY, appBinary, ensureArtifactsDir, requireBinary, startProcess, startXvfb, stopAll, stopProcess, tempDir,
} from './harness.mjs';
import { startMockService } from './mock-service.mjs';

// Where the chat form sits in the 800 x 600 window (two-pane layout).
const FIELD = [550, 570];
const GO_BUTTON = [728, 570];
const PICTURE_PANE = [200, 200];
// The chat pane's empty top: no picture, link or field, the only kind of place where WebKit offers
// Back, Forward, Stop and Reload.
const PLAIN_AREA = [600, 40];
// No sound device here: keep GStreamer from probing for one.
const QUIET_AUDIO = 'pulsesink:NONE,jackaudiosink:NONE,oss4sink:NONE,openalsink:NONE,osssink:NONE,alsasink:NONE';
// The chat pane's colour, which the window also shows before the page paints.
const PAGE_BACKGROUND = ([r, g, b]) => r === 31 && g === 41 && b === 55;
// The Go! button (bg-green-500): painted with the page's first frame.
const GO_GREEN = ([r, g, b]) => r === 34 && g === 197 && b === 94;
// An emoji face's yellow, in no other part of the chat pane.
const EMOJI_YELLOW = ([r, g, b]) => r > 220 && g > 150 && g < 230 && b < 90;

let display;
let mock;

before(async () => {
  requireBinary(appBinary, 'the app');
  display = await startXvfb();
  mock = await startMockService();
});
after(async () => {
  await mock?.close();
  await stopAll();
});

function xdotool(...args) {
  return execFileSync('xdotool', args, { env: { ...process.env, DISPLAY: display }, encoding: 'utf8' }).trim();
}

// Starts the app on a fresh profile (or the given one); resolves once its window shows the
// painted home page.
async function launchApp(extraEnv = {}, { home = tempDir('desktop') } = {}) {
  const trace = path.join(home, 'trace.txt');
  const traceFd = openSync(trace, 'a');
  const env = {
    ...process.env,
    DISPLAY: display,
    XDG_DATA_HOME: path.join(home, 'data'),
    XDG_CACHE_HOME: path.join(home, 'cache'),
    GEMINI_API_KEY: FAKE_API_KEY,
    GOOGLE_GEMINI_BASE_URL: mock.url,
    GST_PLUGIN_FEATURE_RANK: QUIET_AUDIO,
    TIDEWISP_TRACE_FD: '3',
    ...extraEnv,
  };
  const child = startProcess(appBinary, [], { env, extraFds: [traceFd], name: 'tidewisp' });
  closeSync(traceFd); // the app has its own

  const app = { child, window: await windowOf(child), trace, home, env };
  await waitFor(() => countPixels(screenshot(app), GO_GREEN) > 500, 'the home page painted');
  xdotool('windowfocus', '--sync', app.window);
  return app;
}

// The visible window titled Tidewisp that the process shows, once there is one.
async function windowOf(child, pollMs = 100) {
  for (let waited = 0; ; waited += pollMs) {
    if (child.exitCode !== null) throw new Error(`the app exited early: ${child.output}`);
    if (waited > 60_000) throw new Error('no window titled Tidewisp within 60 s');
    const window = appWindows(child.pid)[0];
    if (window) return window;
    await sleep(pollMs);
  }
}

// Visible windows by title, of one process or of any.
function appWindows(pid, title = '^Tidewisp$') {
  const found = spawnSync('xdotool', ['search', '--all', '--onlyvisible', ...(pid ? ['--pid', String(pid)] : []), '--name', title], {
    env: { ...process.env, DISPLAY: display },
    encoding: 'utf8',
  });
  return found.stdout.split('\n').filter(Boolean);
}

async function closeApp(app) {
  await stopProcess(app.child);
}

// The window as { width, height, pixels } (RGB bytes).
function screenshot(app, name) {
  const args = ['-window', app.window];
  if (name) execFileSync('import', [...args, path.join(ensureArtifactsDir(), `${name}.png`)], { env: { ...process.env, DISPLAY: display } });
  const size = execFileSync('xwininfo', ['-id', app.window], { env: { ...process.env, DISPLAY: display }, encoding: 'utf8' });
  const width = Number(/Width: (\d+)/.exec(size)[1]);
  const height = Number(/Height: (\d+)/.exec(size)[1]);
  const pixels = execFileSync('import', [...args, '-depth', '8', 'rgb:-'], {
    env: { ...process.env, DISPLAY: display },
    maxBuffer: 64 << 20,
  });
  return { width, height, pixels };
}

function countPixels({ width, height, pixels }, predicate, [x0, y0, x1, y1] = [0, 0, width, height]) {
  let count = 0;
  for (let y = y0; y < y1; y++) {
    for (let x = x0; x < x1; x++) {
      const at = (y * width + x) * 3;
      if (predicate([pixels[at], pixels[at + 1], pixels[at + 2]])) count++;
    }
  }
  return count;
}

async function waitFor(condition, what, timeoutMs = 30_000) {
  const deadline = Date.now() + timeoutMs;
  while (!(await condition())) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(200);
  }
}

// What the app's trace says of the view state it restored at start, once per start.
function restoredViewState(app) {
  const events = readFileSync(app.trace, 'utf8').split('\n').map((line) => /^view-restored \S+ (.*)$/.exec(line)).filter(Boolean);
  return events.at(-1)?.[1];
}

// The mute switch and zoom as the app saved them, which it does whenever the web view's own
// properties change: { muted: 'yes' | 'no', zoom: number } once `action` has changed them.
async function nextViewState(app, action) {
  const file = path.join(app.home, 'data', 'com.brookfold.tidewisp', 'view-state');
  const read = () => (existsSync(file) ? readFileSync(file, 'utf8') : '');
  const before = read();
  action();
  let text;
  await waitFor(() => (text = read()) !== before, 'a change of the saved view state');
  const value = (name) => new RegExp(`^${name}=(.*)$`, 'm').exec(text)?.[1];
  return { muted: value('muted'), zoom: Number(value('zoom')) };
}

// The items of the context menu `action` opens, read over AT-SPI (the app's session bus): names
// as shown, "-" for a separator.
async function nextMenu(app, action) {
  action();
  const script = path.join(import.meta.dirname, 'shown-menu.py');
  return new Promise((resolve, reject) => {
    execFile('/usr/bin/python3', [script, String(app.child.pid)], { env: app.env, encoding: 'utf8' }, (error, stdout, stderr) =>
      error ? reject(new Error(`no menu read: ${stderr}`)) : resolve(JSON.parse(stdout)),
    );
  });
}

// Resolves once the page process holds `text` in an editable field, read over AT-SPI (the app's
// session bus): keys typed into the window reach the page a little later.
function fieldHolds(app, text) {
  const script = path.join(import.meta.dirname, 'field-text.py');
  return new Promise((resolve, reject) => {
    execFile('/usr/bin/python3', [script, String(app.child.pid), text], { env: app.env, encoding: 'utf8' }, (error, stdout, stderr) =>
      error ? reject(new Error(`the field never held ${JSON.stringify(text)}: ${stderr}`)) : resolve(),
    );
  });
}

// The pid owning the app's well-known name on the session bus `env` names, or null.
function busNameOwner(env) {
  const reply = spawnSync('dbus-send', ['--session', '--print-reply', '--dest=org.freedesktop.DBus', '/org/freedesktop/DBus',
    'org.freedesktop.DBus.GetConnectionUnixProcessID', 'string:com.brookfold.tidewisp'], { env: { ...process.env, ...env }, encoding: 'utf8' });
  const pid = /uint32 (\d+)/.exec(reply.stdout);
  return pid ? Number(pid[1]) : null;
}

function click([x, y], app, button = 1) {
  xdotool('mousemove', '--window', app.window, String(x), String(y));
  xdotool('click', String(button));
}

// The pid of the app's one web process.
function webProcessOf(app) {
  // The name is cut to 15 characters; the sandbox's own processes carry other names.
  // A child the web process forks (GStreamer's plugin scanner) carries its name until it execs.
  const web = execFileSync('pgrep', ['-x', 'WebKitWebProces'], { encoding: 'utf8' }).trim().split('\n');
  const parentOf = (pid) => {
    try {
      return readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ')[1];
    } catch {
      return null; // gone meanwhile
    }
  };
  const mine = web.filter((pid) => {
    if (web.includes(parentOf(pid))) return false;
    let parent = pid;
    for (let i = 0; i < 6 && parent && parent !== '1'; i++) {
      if (parent === String(app.child.pid)) return true;
      parent = parentOf(parent);
    }
    return false;
  });
  assert.equal(mine.length, 1, `one web process of this app (${web})`);
  return Number(mine[0]);
}

const DROPPED = /back|forward|stop|reload|open|save|download|copy (link|image|video|audio)|inspect|print/i;
const GREEN_BUBBLE = ([r, g, b]) => r === 22 && g === 163 && b === 74;


describe('the app on the desktop', () => {
  let app;
  let session; // for AT-SPI
  before(async () => {
    session = await startSessionBus();
    app = await launchApp(session.env);
  });
  after(async () => {
    if (app) await closeApp(app);
    if (session) await stopProcess(session.bus);
  });

  test('context menu: editing items and the app\'s own, never navigation, reload, open or save', async () => {
    const onPage = await nextMenu(app, () => click(PICTURE_PANE, app, 3));
    await sleep(300);
    screenshot(app, 'desktop-context-menu-page');
    xdotool('key', 'Escape');
    assert.deepEqual(onPage, ['Mute music', 'Gemini API key…']);

    const onPlainArea = await nextMenu(app, () => click(PLAIN_AREA, app, 3));
    xdotool('key', 'Escape');
    assert.deepEqual(onPlainArea, ['Mute music', 'Gemini API key…']);

    const items = await nextMenu(app, () => click(FIELD, app, 3));
    xdotool('key', 'Escape');
    for (const wanted of ['Cut', 'Copy', 'Paste', 'Select All', 'Insert Emoji', 'Mute music', 'Gemini API key…']) {
      assert.ok(items.includes(wanted), `${wanted} in ${items}`);
    }
    assert.deepEqual(items.filter((item) => DROPPED.test(item)), []);
    assert.notEqual(items[0], '-');
    assert.notEqual(items.at(-2), items.at(-1));
  });

  test('"Mute music" mutes the web view, and the menu then offers "Unmute music"', async () => {
    await nextMenu(app, () => click(PICTURE_PANE, app, 3));
    await sleep(300);
    // The first Down selects the first item, "Mute music".
    const muted = await nextViewState(app, () => xdotool('key', 'Down', 'Return'));
    assert.equal(muted.muted, 'yes');
    const again = await nextMenu(app, () => click(PICTURE_PANE, app, 3));
    assert.deepEqual(again, ['Unmute music', 'Gemini API key…']);
    const unmuted = await nextViewState(app, () => xdotool('key', 'Down', 'Return'));
    assert.equal(unmuted.muted, 'no');
  });

  test('Ctrl+Plus, Ctrl+Minus and Ctrl+0 zoom the page', async () => {
    click(FIELD, app);
    const before = screenshot(app);
    const zoom = async (keys) => (await nextViewState(app, () => xdotool('key', keys))).zoom;
    assert.equal(await zoom('ctrl+plus'), 1.1);
    await sleep(500);
    const zoomed = screenshot(app, 'desktop-zoomed');
    // The heading grows: more white text pixels in the chat pane.
    const white = ([r, g, b]) => r > 240 && g > 240 && b > 240;
    assert.ok(countPixels(zoomed, white, [400, 0, 800, 600]) > countPixels(before, white, [400, 0, 800, 600]));
    assert.equal(await zoom('ctrl+minus'), 1);
    assert.equal(await zoom('ctrl+minus'), 0.9);
    assert.equal(await zoom('ctrl+0'), 1);
  });

  test('after a click on Go! the next question goes to the field; browser keys do not reload', async () => {
    mock.reset();
    click(FIELD, app);
    xdotool('type', '--delay', '20', 'first question');
    // The web process takes keys after the window does: the click waits for it.
    await fieldHolds(app, 'first question');
    click(GO_BUTTON, app);
    await waitFor(() => mock.calls().length === 1, 'the first prompt');
    xdotool('type', '--delay', '20', 'second question');
    await fieldHolds(app, 'second question');
    xdotool('key', 'Return');
    await waitFor(() => mock.calls().length === 2, 'the second prompt');
    assert.deepEqual(mock.calls().map((call) => call.prompt), ['first question', 'second question']);

    await waitFor(() => countPixels(screenshot(app), GREEN_BUBBLE) > 500, 'the user bubbles');
    for (const key of ['F5', 'ctrl+r', 'ctrl+shift+r', 'alt+Left', 'alt+Home', 'ctrl+p', 'ctrl+f', 'ctrl+u']) {
      xdotool('key', key);
    }
    await sleep(1500);
    assert.ok(countPixels(screenshot(app, 'desktop-after-browser-keys'), GREEN_BUBBLE) > 500, 'the conversation is still there');
    assert.equal(mock.calls().length, 2);
  });

  test('a reply with 🐟🧡 shows the emoji in colour', async () => {
    mock.enqueue({ kind: 'text', text: 'Fish and love 🐟🧡' });
    click(FIELD, app);
    xdotool('type', '--delay', '20', 'emoji please');
    xdotool('key', 'Return');
    // The heart's orange appears in no other part of the chat pane.
    const orange = ([r, g, b]) => r > 200 && g > 90 && g < 190 && b < 80;
    await waitFor(() => countPixels(screenshot(app), orange, [400, 0, 800, 600]) > 20, 'colour emoji in the reply');
    screenshot(app, 'desktop-emoji');
  });

  test('Ctrl+Q closes the window and the app exits with 0', async () => {
    xdotool('key', 'ctrl+q');
    const { code } = await app.child.exited;
    assert.equal(code, 0);
    app = null;
  });
});

describe('drops', () => {
  test('a file dragged onto the view is refused: the app never asks for it, the page stays', async () => {
    const app = await launchApp();
    const source = startProcess('/usr/bin/python3', [path.join(import.meta.dirname, 'drag-source.py'), '900', '100', 'file:///etc/hostname'], {
      env: { ...process.env, DISPLAY: display },
      name: 'drag source',
    });
    await waitFor(() => source.output.includes('ready'), 'the drag source');
    await sleep(500);
    xdotool('mousemove', '960', '130');
    xdotool('mousedown', '1');
    for (let step = 1; step <= 20; step++) {
      xdotool('mousemove', String(960 - step * 20), String(130 + step * 20));
      await sleep(50);
    }
    xdotool('mousemove', '--window', app.window, ...FIELD.map(String));
    await sleep(500);
    xdotool('mouseup', '1');
    await waitFor(() => source.output.includes('drag-ended'), 'the end of the drag');
    await stopProcess(source);
    assert.doesNotMatch(source.output, /data-requested/);
    assert.match(source.output, /drag-ended: no-target/);
    assert.ok(countPixels(screenshot(app), GO_GREEN) > 500, 'the home page is still shown');
    await closeApp(app);
  });
});

describe('ending and failing', () => {
  for (const signal of ['SIGTERM', 'SIGINT', 'SIGHUP']) {
    test(`${signal} ends the app like closing its window: exit 0`, async () => {
      const app = await launchApp();
      process.kill(app.child.pid, signal);
      const { code } = await app.child.exited;
      assert.equal(code, 0);
    });
  }

  test('web view folders that cannot be made: one line on stderr and exit 101, no crash', async () => {
    for (const env of [{ XDG_CACHE_HOME: '/proc/nope', XDG_DATA_HOME: '/proc/nope' }, { XDG_RUNTIME_DIR: '/proc/nope' }]) {
      const run = spawnSync(appBinary, [], {
        env: { ...process.env, DISPLAY: display, XDG_DATA_HOME: tempDir('data'), XDG_CACHE_HOME: tempDir('cache'), ...env },
        encoding: 'utf8',
        timeout: 30_000,
      });
      assert.equal(run.status, 101, JSON.stringify(env) + run.stderr);
      assert.match(run.stderr, /^error while running the tidewisp application: the web view's folder \/proc\/nope\S* cannot be used: [^\n]+\n$/);
    }
  });

  test('a page process that dies is replaced: one line, and the home page is back', async () => {
    const app = await launchApp();
    process.kill(webProcessOf(app), 'SIGKILL');
    await waitFor(() => app.child.output.includes("the web view's page process crashed; loading the home page again\n"), 'the line');
    await waitFor(() => countPixels(screenshot(app), GO_GREEN) > 500, 'the home page again');
    assert.equal(app.child.output.trim().split('\n').filter((line) => line.includes('page process')).length, 1);
    await closeApp(app);
  });
});

describe('GL in the UI process', () => {
  const mapsGlDriver = (pid) => /swrast_dri|libLLVM/.test(readFileSync(`/proc/${pid}/maps`, 'utf8'));
  // With shared memory the UI process draws nothing with GL, so no driver is loaded there; with
  // DMA-BUF it composites the frames with GL. The page process needs EGL either way.
  const cases = [
    { renderer: 'shared memory', disableDmabuf: '1', uiHasGl: false },
    { renderer: 'DMA-BUF', disableDmabuf: '0', uiHasGl: true },
  ];
  for (const { renderer, disableDmabuf, uiHasGl } of cases) {
    test(`${renderer}: GL driver in the UI process ${uiHasGl ? 'loaded' : 'left out'}; the page process has it and paints`, async () => {
      const app = await launchApp({ WEBKIT_DISABLE_DMABUF_RENDERER: disableDmabuf });
      try {
        assert.equal(mapsGlDriver(app.child.pid), uiHasGl);
        const web = webProcessOf(app);
        assert.equal(mapsGlDriver(web), true);
        const environment = readFileSync(`/proc/${web}/environ`, 'utf8').split('\0');
        assert.deepEqual(environment.filter((entry) => /^(GDK_GL|__EGL_VENDOR_LIBRARY_FILENAMES)=/.test(entry)), []);
      } finally {
        await closeApp(app);
      }
    });
  }
});

describe('GStreamer plugins of the page process', () => {
  // A first start must not make GStreamer load every installed plugin: the page process gets
  // links to the few the page uses (in the data folder, which it cannot write) and a registry
  // of the app's own (in the sandbox cache, which it writes). A user's own system plugin path
  // leaves GStreamer as the user set it, with its registry in the sandbox cache too.
  const mappedPlugins = (pid) =>
    new Set([...readFileSync(`/proc/${pid}/maps`, 'utf8').matchAll(/\/(libgst\w+\.so)$/gm)].map((m) => m[1]));
  const cases = [
    { setting: 'nothing set', env: {}, limited: true },
    { setting: 'GST_PLUGIN_SYSTEM_PATH set', env: { GST_PLUGIN_SYSTEM_PATH: '/usr/lib/x86_64-linux-gnu/gstreamer-1.0' }, limited: false },
  ];
  for (const { setting, env, limited } of cases) {
    test(`${setting}: ${limited ? "the page's plugins and the app's own registry" : "GStreamer's own registry"}; the music decodes`, async () => {
      const app = await launchApp(env);
      try {
        const sandbox = path.join(app.home, 'cache', 'com.brookfold.tidewisp', 'sandbox');
        const own = path.join(sandbox, 'gstreamer');
        const linkFolder = path.join(app.home, 'data', 'com.brookfold.tidewisp', 'gstreamer-plugins');
        const shared = path.join(sandbox, 'gstreamer-1.0');
        const web = webProcessOf(app);
        await waitFor(() => ['libgstmpg123.so', 'libgstlibav.so'].some((file) => mappedPlugins(web).has(file)), 'an MP3 decoder loaded');
        assert.equal(existsSync(path.join(own, 'registry.bin')), limited);
        assert.equal(existsSync(shared), !limited);
        assert.equal(existsSync(linkFolder), limited);
        if (limited) {
          const links = readdirSync(linkFolder);
          assert.deepEqual([...mappedPlugins(web)].filter((file) => !links.includes(file)), []);
          assert.equal(mappedPlugins(web).has('libgstlibav.so'), false, 'mpg123 is installed: FFmpeg stays out');
        }
      } finally {
        await closeApp(app);
      }
    });
  }
});

// A private session bus, as a desktop session has; resolves to its address.
async function startSessionBus() {
  const bus = startProcess('dbus-daemon', ['--session', '--nofork', '--print-address=1'], { name: 'dbus-daemon' });
  const address = await new Promise((resolve) => bus.stdout.once('data', (chunk) => resolve(chunk.toString().trim())));
  const runtime = tempDir('runtime');
  chmodSync(runtime, 0o700);
  return { bus, env: { DBUS_SESSION_BUS_ADDRESS: address, XDG_RUNTIME_DIR: runtime } };
}

describe('quiet standard error in a desktop session', () => {
  // With a session bus the page process reports its music to the desktop's media controls; it
  // must be gone before this process and its bus proxy are, or it warns about the closed bus.
  const closings = [
    ['Ctrl+W', () => xdotool('key', 'ctrl+w')],
    ['SIGTERM', (app) => app.child.kill('SIGTERM')],
  ];
  for (const [closing, close] of closings) {
    test(`a start to the home page and a close by ${closing} print nothing`, async () => {
      const { bus, env } = await startSessionBus();
      const app = await launchApp(env);
      await sleep(3000);
      close(app);
      const { code } = await app.child.exited;
      await stopProcess(bus);
      assert.equal(code, 0);
      assert.equal(app.child.output, '');
    });
  }
});

describe('one app per session', () => {
  // The top-level windows, from the top of the stacking order down, as [id, title, size].
  const topLevels = () =>
    [...execFileSync('xwininfo', ['-root', '-children'], { env: { ...process.env, DISPLAY: display }, encoding: 'utf8' }).matchAll(/^\s+(0x[0-9a-f]+) "([^"]*)".*\s(\d+x\d+)\+/gm)].map(
      (m) => [String(Number(m[1])), m[2], m[3]],
    );
  const stackingOrder = () => topLevels().map(([id]) => id);
  // GDK's 10 x 10 client leader windows carry the title too; they are never shown.
  const appWindowCount = () => topLevels().filter(([, title, size]) => title === 'Tidewisp' && size !== '10x10').length;
  const cases = [
    { mode: 'a second start', automation: 'false', windows: 1 },
    { mode: 'automation', automation: 'true', windows: 2 },
  ];
  for (const { mode, automation, windows } of cases) {
    test(`${mode} on one session bus: ${windows} window(s)${windows === 1 ? ', the second process raises the first and exits 0' : ''}`, async () => {
      const { bus, env } = await startSessionBus();
      const first = await launchApp({ ...env, TIDEWISP_AUTOMATION: automation });
      // Automation starts independent instances: they own no name on the bus.
      assert.equal(busNameOwner(env), windows === 1 ? first.child.pid : null);
      // Another window on top of the app's, with the focus.
      const cover = startProcess('xmessage', ['-geometry', '1000x800+0+0', 'in front'], { env: { ...process.env, DISPLAY: display }, name: 'xmessage' });
      let second;
      try {
        let coverWindow;
        await waitFor(() => (coverWindow = appWindows(null, '^xmessage$')[0]), 'the covering window');
        xdotool('windowfocus', '--sync', coverWindow);
        assert.ok(stackingOrder().indexOf(coverWindow) < stackingOrder().indexOf(first.window));

        second = startProcess(appBinary, [], { env: first.env, name: 'tidewisp (second)' });
        if (windows === 1) {
          const { code } = await Promise.race([second.exited, sleep(30_000).then(() => ({ code: 'still running after 30 s' }))]);
          assert.equal(code, 0, second.output);
          assert.equal(second.output, '');
          await waitFor(() => xdotool('getwindowfocus') === first.window, 'the first window focused');
          assert.ok(stackingOrder().indexOf(first.window) < stackingOrder().indexOf(coverWindow), 'the first window on top');
        } else {
          await waitFor(() => appWindowCount() === 2, 'a second window');
        }
        assert.equal(appWindowCount(), windows);
      } finally {
        if (second) await stopProcess(second);
        await stopProcess(cover);
        await closeApp(first);
        await stopProcess(bus);
      }
    });
  }
});

describe('remembered across starts', () => {
  test('mute and zoom come back after a restart; a damaged state file gives the defaults', async () => {
    const home = tempDir('remembered');
    const session = await startSessionBus(); // for AT-SPI
    try {
      const first = await launchApp(session.env, { home });
      assert.equal(restoredViewState(first), 'muted no, zoom 1.000000');
      await nextMenu(first, () => click(PICTURE_PANE, first, 3));
      await sleep(300);
      assert.equal((await nextViewState(first, () => xdotool('key', 'Down', 'Return'))).muted, 'yes');
      for (const level of [1.1, 1.25]) {
        assert.equal((await nextViewState(first, () => xdotool('key', 'ctrl+plus'))).zoom, level);
      }
      xdotool('key', 'ctrl+q');
      assert.equal((await first.child.exited).code, 0);

      const second = await launchApp(session.env, { home });
      assert.equal(restoredViewState(second), 'muted yes, zoom 1.250000');
      assert.deepEqual(await nextMenu(second, () => click(PICTURE_PANE, second, 3)), ['Unmute music', 'Gemini API key\u2026']);
      xdotool('key', 'Escape');
      assert.equal((await nextViewState(second, () => xdotool('key', 'ctrl+plus'))).zoom, 1.5);
      await closeApp(second);

      writeFileSync(path.join(home, 'data', 'com.brookfold.tidewisp', 'view-state'), Buffer.from([0x89, 0x50, 0x4e, 0x47, 0, 0xff, 0x0a, 0x7a]));
      const third = await launchApp(session.env, { home });
      assert.equal(restoredViewState(third), 'muted no, zoom 1.000000');
      await closeApp(third);
      assert.doesNotMatch(third.child.output, /view state/);
    } finally {
      await stopProcess(session.bus);
    }
  });
});

describe('the first frame', () => {
  test('until the page paints, the window shows the page\'s dark background, never grey or white', async () => {
    const home = tempDir('first-frame');
    const child = startProcess(appBinary, [], {
      env: { ...process.env, DISPLAY: display, XDG_DATA_HOME: path.join(home, 'data'), XDG_CACHE_HOME: path.join(home, 'cache'), GEMINI_API_KEY: FAKE_API_KEY, GST_PLUGIN_FEATURE_RANK: QUIET_AUDIO },
      name: 'tidewisp',
    });
    const app = { child, window: await windowOf(child, 10) };
    const before = [];
    for (let frame = screenshot(app); countPixels(frame, GO_GREEN) < 500; frame = screenshot(app)) {
      before.push(frame);
      assert.ok(before.length < 300, 'the page painted');
    }
    screenshot(app, 'desktop-first-page-frame');
    assert.ok(before.length > 0, 'a frame before the page');
    const light = ([r, g, b]) => r >= 200 && g >= 200 && b >= 200;
    for (const frame of before) {
      assert.equal(countPixels(frame, light), 0);
      assert.ok(countPixels(frame, PAGE_BACKGROUND) > (frame.width * frame.height) / 2);
    }
    await closeApp(app);
  });
});

describe('emoji from the picker', () => {
  test('in a fresh session, a face from "Insert Emoji" shows in colour in the field, the bubble and the reply', async () => {
    const app = await launchApp();
    mock.reset();
    click(FIELD, app);
    await sleep(500);
    // The picker WebKit opens for Ctrl+. (the menu's "Insert Emoji" opens the same one).
    // Its first opening loads the emoji font: wait for faces in the chat pane above the field.
    // On a busy machine the page process can miss the first press; a user presses again.
    const pickerShown = () => countPixels(screenshot(app), EMOJI_YELLOW, [400, 0, 800, 540]) > 30;
    xdotool('key', 'ctrl+period');
    await waitFor(pickerShown, 'the emoji picker', 20_000).catch(async () => {
      xdotool('key', 'ctrl+period');
      await waitFor(pickerShown, 'the emoji picker after a second Ctrl+.', 40_000);
    });
    screenshot(app, 'desktop-emoji-picker');
    // From the search field to the first face of a fresh session's picker.
    xdotool('key', 'Down');
    await sleep(300);
    xdotool('key', 'Return');
    const field = [400, 540, 800, 600];
    await waitFor(() => countPixels(screenshot(app), EMOJI_YELLOW, field) > 30, 'the emoji in the field');
    screenshot(app, 'desktop-picked-emoji');
    await sleep(500);
    xdotool('key', 'Return');
    await waitFor(() => mock.calls().length === 1, 'the prompt');
    const prompt = mock.calls()[0].prompt;
    assert.match(prompt, /^\p{Emoji_Presentation}$/u);
    // The user's bubble on the right, the echoed reply on the left, above the field.
    await waitFor(() => {
      const shot = screenshot(app);
      return countPixels(shot, EMOJI_YELLOW, [600, 0, 800, 520]) > 30 && countPixels(shot, EMOJI_YELLOW, [400, 0, 600, 520]) > 30;
    }, 'the emoji in both bubbles');
    screenshot(app, 'desktop-picked-emoji-bubbles');
    await closeApp(app);
  });
});
