// The one WebDriver client of the repository: W3C WebDriver over HTTP with Node's fetch, the
// commands the end-to-end suites, the benchmark and the Linux automation check use, and nothing
// more. It talks to a server someone else started (WebKitWebDriver); starting and stopping that
// process stays with the caller, which knows its process group and its clean-up.
//
//   const session = await createSession('http://127.0.0.1:4444', { browserName: 'x' });
//   await session.navigateTo(url);
//   const title = await session.execute('return document.title');
//   await session.delete();
//
// Every command gets an answer within `commandTimeoutMs` or fails: a web view that stops
// answering makes the driver wait for ever. After one such time-out the session is taken as
// hung (`session.unresponsive` says why) and every later command fails at once, so one hang
// does not cost each later step a full time-out. TIDEWISP_WEBDRIVER_TRACE=1 logs every command
// with its duration on stderr.

export const Key = Object.freeze({ ENTER: '\uE007' });

// The W3C key under which an element reference travels.
const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

export class WebDriverError extends Error {
  constructor(command, code, message) {
    super(`WebDriver ${command}: ${code}${message ? `: ${message}` : ''}`);
    this.name = 'WebDriverError';
    this.code = code;
  }
}

const trace = Boolean(process.env.TIDEWISP_WEBDRIVER_TRACE);
const NO_ANSWER = 'no answer';

// One HTTP round trip; resolves to the reply's `value`, rejects with a WebDriverError for an
// error reply and for no reply within timeoutMs.
async function send(url, method, body, timeoutMs, command) {
  const started = Date.now();
  let response;
  try {
    response = await fetch(url, {
      method,
      headers: body === undefined ? undefined : { 'Content-Type': 'application/json; charset=utf-8' },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(timeoutMs),
    });
  } catch (error) {
    // Not the protocol's own "timeout" error (a page load or script that ran out of time):
    // here the server itself did not answer.
    if (error.name === 'TimeoutError') throw new WebDriverError(command, NO_ANSWER, `within ${timeoutMs} ms`);
    throw new WebDriverError(command, 'no connection', error.message);
  } finally {
    if (trace) console.error(`[webdriver] ${command} ${Date.now() - started} ms`);
  }
  const text = await response.text();
  let reply;
  try {
    reply = text ? JSON.parse(text) : {};
  } catch {
    throw new WebDriverError(command, `HTTP ${response.status}`, `not JSON: ${text.slice(0, 200)}`);
  }
  const value = reply?.value ?? null;
  if (!response.ok || value?.error) {
    throw new WebDriverError(command, value?.error ?? `HTTP ${response.status}`, value?.message ?? '');
  }
  return value;
}

export class Session {
  constructor(serverUrl, id, capabilities, commandTimeoutMs) {
    this.serverUrl = serverUrl;
    this.id = id;
    this.capabilities = capabilities;
    this.commandTimeoutMs = commandTimeoutMs;
    this.unresponsive = null;
  }

  // Any command of the session: `path` is relative to /session/{id} ('' for the session itself).
  async command(method, path, body, { timeoutMs = this.commandTimeoutMs } = {}) {
    const name = `${method} ${path || '/'}`;
    if (this.unresponsive) throw new WebDriverError(name, 'unresponsive', `not sent; ${this.unresponsive}`);
    try {
      return await send(`${this.serverUrl}/session/${this.id}${path}`, method, body, timeoutMs, name);
    } catch (error) {
      if (error.code === NO_ANSWER) this.unresponsive = `${name} got no answer within ${timeoutMs} ms`;
      throw error;
    }
  }

  setTimeouts({ script, pageLoad, implicit }) {
    return this.command('POST', '/timeouts', { script, pageLoad, implicit });
  }

  navigateTo(url) {
    return this.command('POST', '/url', { url });
  }

  currentUrl() {
    return this.command('GET', '/url');
  }

  refresh() {
    return this.command('POST', '/refresh', {});
  }

  back() {
    return this.command('POST', '/back', {});
  }

  // Runs `script` as a function body; `args` arrive as `arguments` (JSON values).
  execute(script, args = []) {
    return this.command('POST', '/execute/sync', { script, args });
  }

  // As execute, with a completion callback as the last argument; the script's time-out (see
  // setTimeouts) applies in the page, `timeoutMs` to the whole round trip.
  executeAsync(script, args = [], { timeoutMs = this.commandTimeoutMs } = {}) {
    return this.command('POST', '/execute/async', { script, args }, { timeoutMs });
  }

  async findElement(cssSelector) {
    const found = await this.command('POST', '/element', { using: 'css selector', value: cssSelector });
    return found[ELEMENT];
  }

  async click(cssSelector) {
    const element = await this.findElement(cssSelector);
    await this.command('POST', `/element/${element}/click`, {});
  }

  async sendKeys(cssSelector, text) {
    const element = await this.findElement(cssSelector);
    await this.command('POST', `/element/${element}/value`, { text });
  }

  // The viewport as PNG bytes.
  async screenshot() {
    return Buffer.from(await this.command('GET', '/screenshot'), 'base64');
  }

  setWindowRect(rect) {
    return this.command('POST', '/window/rect', rect);
  }

  // Ends the session (WebKitWebDriver then closes the browser it launched).
  delete({ timeoutMs = this.commandTimeoutMs } = {}) {
    return this.command('DELETE', '', undefined, { timeoutMs });
  }
}

// Opens a session on the server at `serverUrl` (http://host:port) with `capabilities` as the
// always-match set; rejects when the server refuses or gives no session within timeoutMs.
export async function createSession(serverUrl, capabilities = {}, { timeoutMs = 30000, commandTimeoutMs = 45000 } = {}) {
  const value = await send(`${serverUrl}/session`, 'POST', { capabilities: { alwaysMatch: capabilities } }, timeoutMs, 'new session');
  if (!value?.sessionId) throw new WebDriverError('new session', 'no session id', JSON.stringify(value));
  return new Session(serverUrl, value.sessionId, value.capabilities ?? {}, commandTimeoutMs);
}
