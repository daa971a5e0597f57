// The WebDriver client's own decisions, against a stand-in server that answers as the W3C
// protocol describes: values and errors are told apart, and only a server that does not answer
// at all marks the session as hung (a page load's own "timeout" error does not).
import assert from 'node:assert/strict';
import http from 'node:http';
import { after, before, test } from 'node:test';
import { createSession, WebDriverError } from './webdriver.mjs';

let server;
let serverUrl;
const received = [];

before(async () => {
  server = http.createServer((request, response) => {
    let body = '';
    request.on('data', (chunk) => (body += chunk));
    request.on('end', () => {
      received.push({ method: request.method, url: request.url, body: body ? JSON.parse(body) : undefined });
      const reply = (status, value) => {
        response.writeHead(status, { 'Content-Type': 'application/json' });
        response.end(JSON.stringify({ value }));
      };
      if (request.url === '/session') return reply(200, { sessionId: 's1', capabilities: { browserName: 'stand-in' } });
      if (request.url === '/refusing/session') return reply(500, { error: 'session not created', message: 'no automation' });
      if (request.url === '/session/s1/execute/sync') return reply(200, JSON.parse(body).args);
      if (request.url === '/session/s1/url') return reply(500, { error: 'timeout', message: 'page load', stacktrace: '' });
      if (request.url === '/session/s1/element') return reply(404, { error: 'no such element', message: '#x', stacktrace: '' });
      // Anything else: no answer, as from a web process that froze.
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  serverUrl = `http://127.0.0.1:${server.address().port}`;
});

after(() => {
  server.closeAllConnections();
  server.close();
});

test('a session: capabilities, values, protocol errors, then a hang that ends it', async () => {
  const session = await createSession(serverUrl, { 'x:options': { a: 1 } }, { commandTimeoutMs: 300 });
  assert.deepEqual(received[0].body, { capabilities: { alwaysMatch: { 'x:options': { a: 1 } } } });
  assert.equal(session.capabilities.browserName, 'stand-in');
  assert.deepEqual(await session.execute('return 1', [1, 'two', null]), [1, 'two', null]);

  for (const [command, code] of [
    [() => session.navigateTo('about:blank'), 'timeout'],
    [() => session.click('#x'), 'no such element'],
  ]) {
    await assert.rejects(command, (error) => error instanceof WebDriverError && error.code === code);
  }
  assert.equal(session.unresponsive, null, 'protocol errors leave the session usable');

  await assert.rejects(session.refresh(), { code: 'no answer' });
  assert.match(session.unresponsive, /POST \/refresh got no answer within 300 ms/);
  const sent = received.length;
  await assert.rejects(session.execute('return 1'), { code: 'unresponsive' });
  assert.equal(received.length, sent, 'nothing more is sent to a hung session');
});

test('no session: a refusal, a hang and a closed port all reject', async () => {
  const closed = http.createServer();
  await new Promise((resolve) => closed.listen(0, '127.0.0.1', resolve));
  const closedUrl = `http://127.0.0.1:${closed.address().port}`;
  closed.close();
  const cases = [
    [`${serverUrl}/refusing`, /session not created: no automation/],
    [`${serverUrl}/hanging`, /no answer/],
    [closedUrl, /no connection/],
  ];
  for (const [url, message] of cases) {
    await assert.rejects(createSession(url, {}, { timeoutMs: 300 }), message);
  }
});
