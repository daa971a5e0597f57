// A stand-in for the generative language service, for the end-to-end tests.
// Listens on 127.0.0.1 only, answers the browser's CORS preflight, records every
// request byte for byte, and answers each generateContent call as its prompt (or
// a queued behaviour from the control endpoint) says.
//
// Prompt directives: a prompt may begin with words of the form "#name" or
// "#name=value"; the rest of the prompt is the text. Without a failure directive
// the reply is "Reply to: " followed by the text, so a test can tell replies apart.
//   #parts        two text parts, "Hi" and " there"
//   #candidates   three candidates; the first says "first candidate"
//   #safety       first candidate finished with SAFETY (it still carries text)
//   #recitation   first candidate finished with RECITATION
//   #blocked      no candidates, promptFeedback blockReason SAFETY
//   #empty        the empty object {}
//   #notext       one candidate whose content has no parts
//   #markup       a reply holding tags, an entity, Markdown and a line feed
//   #long         a reply that is one unbroken 400-character word
//   #500          status 500 with a plain-text body
//   #400          status 400 with a JSON error body
//   #invalid      status 200 with a body that is not JSON
//   #drop         the connection is closed without an answer
//   #delay=N      wait N milliseconds before answering
//
// Model look-up (the key check): GET /v1beta/models/{model} answers 200 with the model's
// description for a key of the real keys' form (39 characters from [A-Za-z0-9_-], starting
// "AIza") and a model in KNOWN_MODELS; 400 API_KEY_INVALID for any other key; 403 without a key;
// 404 NOT_FOUND for an unknown model. The bodies follow the service's documented error shape.
//
// Control endpoint (same port): POST /__mock/queue with a JSON array of behaviour
// objects ({kind, delay, text}) used, in order, for the next calls in place of
// the prompt's directives; GET /__mock/requests lists the recorded requests;
// POST /__mock/reset forgets both.
//
// Run directly (`node tests/e2e/mock-service.mjs`) it prints its base URL and
// serves until stopped.

import http from 'node:http';

export const MARKUP_REPLY = '<b>bold</b> &amp; <script>x()</script> **stars**\nsecond line';
export const LONG_WORD = 'x'.repeat(400);

const CORS_ALLOWED_HEADERS = 'content-type,x-goog-api-client,x-goog-api-key';

export const KNOWN_MODELS = ['gemini-flash-latest', 'gemini-2.5-flash', 'gemini-3.5-flash-lite'];

export function isKnownKey(key) {
  return typeof key === 'string' && /^AIza[A-Za-z0-9_-]{35}$/.test(key);
}

function serviceError(status, code, message, details) {
  return jsonAnswer({ error: { code: status, message, status: code, ...(details ? { details } : {}) } }, status);
}

// The answer to GET /v1beta/models/{model}.
export function modelLookupAnswer(model, key) {
  if (!key) {
    return serviceError(403, 'PERMISSION_DENIED',
      "Method doesn't allow unregistered callers (callers without established identity). Please use API Key or other form of API consumer identity to call this API.");
  }
  if (!isKnownKey(key)) {
    return serviceError(400, 'INVALID_ARGUMENT', 'API key not valid. Please pass a valid API key.', [
      { '@type': 'type.googleapis.com/google.rpc.ErrorInfo', reason: 'API_KEY_INVALID', domain: 'googleapis.com',
        metadata: { service: 'generativelanguage.googleapis.com' } },
    ]);
  }
  if (!KNOWN_MODELS.includes(model)) {
    return serviceError(404, 'NOT_FOUND', `models/${model} is not found for API version v1beta, or is not supported for generateContent. Call ListModels to see the list of available models and their supported methods.`);
  }
  return jsonAnswer({
    name: `models/${model}`,
    version: '001',
    displayName: model,
    inputTokenLimit: 1048576,
    outputTokenLimit: 65536,
    supportedGenerationMethods: ['generateContent', 'countTokens'],
  });
}

function candidate(parts, finishReason = 'STOP', index = 0) {
  return {
    content: { parts, role: 'model' },
    finishReason,
    index,
    safetyRatings: [{ category: 'HARM_CATEGORY_HARASSMENT', probability: 'NEGLIGIBLE' }],
  };
}

function jsonAnswer(value, status = 200) {
  return { status, type: 'application/json; charset=UTF-8', body: JSON.stringify(value) };
}

// Splits "#a #b=1 text" into [{name:'a'}, {name:'b', value:'1'}] and "text".
export function parseDirectives(prompt) {
  const directives = [];
  let rest = prompt;
  for (;;) {
    const match = /^#([a-z0-9]+)(?:=(\S*))?(?:\s+|$)/.exec(rest);
    if (!match) break;
    directives.push({ name: match[1], value: match[2] });
    rest = rest.slice(match[0].length);
  }
  return { directives, text: rest };
}

// The behaviour for one call: {kind, delay, text}.
export function behaviourForPrompt(prompt) {
  const { directives, text } = parseDirectives(prompt);
  const behaviour = { kind: 'text', delay: 0, text: `Reply to: ${text}` };
  for (const { name, value } of directives) {
    if (name === 'delay') behaviour.delay = Number(value) || 0;
    else behaviour.kind = name;
  }
  return behaviour;
}

// What to send for a behaviour; null means drop the connection.
export function answerFor(behaviour) {
  switch (behaviour.kind) {
    case 'text':
      return jsonAnswer({
        candidates: [candidate([{ text: behaviour.text }])],
        usageMetadata: { promptTokenCount: 1, candidatesTokenCount: 1, totalTokenCount: 2 },
      });
    case 'parts':
      return jsonAnswer({ candidates: [candidate([{ text: 'Hi' }, { text: ' there' }])] });
    case 'candidates':
      return jsonAnswer({
        candidates: [
          candidate([{ text: 'first candidate' }], 'STOP', 0),
          candidate([{ text: 'second candidate' }], 'STOP', 1),
          candidate([{ text: 'third candidate' }], 'SAFETY', 2),
        ],
      });
    case 'safety':
      return jsonAnswer({ candidates: [candidate([{ text: 'unsafe words' }], 'SAFETY')] });
    case 'recitation':
      return jsonAnswer({ candidates: [candidate([{ text: 'recited words' }], 'RECITATION')] });
    case 'blocked':
      return jsonAnswer({
        promptFeedback: { blockReason: 'SAFETY', safetyRatings: [] },
      });
    case 'empty':
      return jsonAnswer({});
    case 'notext':
      return jsonAnswer({ candidates: [{ content: { role: 'model' }, finishReason: 'STOP' }] });
    case 'markup':
      return jsonAnswer({ candidates: [candidate([{ text: MARKUP_REPLY }])] });
    case 'long':
      return jsonAnswer({ candidates: [candidate([{ text: LONG_WORD }])] });
    case '500':
      return { status: 500, type: 'text/plain', body: 'Internal Server Error' };
    case '400':
      return jsonAnswer(
        {
          error: {
            code: 400,
            message: 'API key not valid. Please pass a valid API key.',
            status: 'INVALID_ARGUMENT',
            details: [{ '@type': 'type.googleapis.com/google.rpc.ErrorInfo', reason: 'API_KEY_INVALID' }],
          },
        },
        400,
      );
    case 'invalid':
      return { status: 200, type: 'application/json', body: '{"candidates": [' };
    case 'drop':
      return null;
    default:
      return jsonAnswer({ candidates: [candidate([{ text: `unknown behaviour ${behaviour.kind}` }])] });
  }
}

// The prompt of a generateContent body, or null when the body is not one.
export function promptOf(bodyBytes) {
  try {
    const text = JSON.parse(bodyBytes.toString('utf8'))?.contents?.[0]?.parts?.[0]?.text;
    return typeof text === 'string' ? text : null;
  } catch {
    return null;
  }
}

function readBody(request) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    request.on('data', (chunk) => chunks.push(chunk));
    request.on('end', () => resolve(Buffer.concat(chunks)));
    request.on('error', reject);
  });
}

// Starts the mock; resolves to a handle with `url`, `requests`, `calls()`,
// `enqueue(...behaviours)`, `reset()` and `close()`.
export async function startMockService({ port = 0 } = {}) {
  const requests = [];
  const queue = [];
  const sockets = new Set();
  const timers = new Set();

  const corsHeaders = (request) => {
    const origin = request.headers.origin;
    return origin ? { 'Access-Control-Allow-Origin': origin, Vary: 'Origin' } : {};
  };

  const send = (request, response, status, type, body) => {
    response.writeHead(status, { ...corsHeaders(request), 'Content-Type': type });
    response.end(body);
  };

  const server = http.createServer(async (request, response) => {
    let body;
    try {
      body = await readBody(request);
    } catch {
      return;
    }
    const url = new URL(request.url, 'http://127.0.0.1');
    requests.push({
      method: request.method,
      path: url.pathname,
      search: url.search,
      url: request.url,
      headers: { ...request.headers },
      rawHeaders: [...request.rawHeaders],
      body,
      time: Date.now(),
    });

    if (url.pathname.startsWith('/__mock/')) {
      return control(request, response, url.pathname, body);
    }
    if (request.method === 'OPTIONS') {
      response.writeHead(204, {
        ...corsHeaders(request),
        'Access-Control-Allow-Methods': 'POST',
        'Access-Control-Allow-Headers': CORS_ALLOWED_HEADERS,
        'Access-Control-Max-Age': '0',
      });
      return response.end();
    }
    const lookup = /^\/v1beta\/models\/([^/:]+)$/.exec(url.pathname);
    if (request.method === 'GET' && lookup) {
      const answer = modelLookupAnswer(decodeURIComponent(lookup[1]), request.headers['x-goog-api-key']);
      return send(request, response, answer.status, answer.type, answer.body);
    }
    if (request.method !== 'POST' || !url.pathname.endsWith(':generateContent')) {
      return send(request, response, 404, 'text/plain', 'Not Found');
    }
    const prompt = promptOf(body);
    if (prompt === null) {
      return send(request, response, 400, 'application/json', JSON.stringify({ error: { code: 400, message: 'Invalid JSON payload received.' } }));
    }
    const behaviour = queue.length > 0 ? { delay: 0, text: 'Reply to: ' + prompt, ...queue.shift() } : behaviourForPrompt(prompt);
    const respond = () => {
      timers.delete(timer);
      const answer = answerFor(behaviour);
      if (answer === null) {
        request.socket.destroy();
        return;
      }
      send(request, response, answer.status, answer.type, answer.body);
    };
    const timer = setTimeout(respond, behaviour.delay);
    timers.add(timer);
  });

  function control(request, response, path, body) {
    const reply = (value) => send(request, response, 200, 'application/json', JSON.stringify(value));
    if (path === '/__mock/queue' && request.method === 'POST') {
      try {
        const list = JSON.parse(body.toString('utf8'));
        queue.push(...(Array.isArray(list) ? list : [list]));
        return reply({ queued: queue.length });
      } catch (error) {
        return send(request, response, 400, 'text/plain', String(error));
      }
    }
    if (path === '/__mock/requests') {
      return reply(requests.filter((r) => !r.path.startsWith('/__mock/')).map((r) => ({ ...r, body: r.body.toString('base64') })));
    }
    if (path === '/__mock/reset' && request.method === 'POST') {
      requests.length = 0;
      queue.length = 0;
      return reply({});
    }
    return send(request, response, 404, 'text/plain', 'Not Found');
  }

  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });
  server.keepAliveTimeout = 5000;

  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', resolve);
  });
  const url = `http://127.0.0.1:${server.address().port}`;

  return {
    url,
    requests,
    // The generateContent calls only, with their prompt decoded.
    calls: () =>
      requests
        .filter((r) => r.method === 'POST' && r.path.endsWith(':generateContent'))
        .map((r) => ({ ...r, prompt: promptOf(r.body) })),
    lookups: () => requests.filter((r) => r.method === 'GET' && r.path.startsWith('/v1beta/models/')),
    preflights: () => requests.filter((r) => r.method === 'OPTIONS'),
    enqueue: (...behaviours) => queue.push(...behaviours),
    reset() {
      requests.length = 0;
      queue.length = 0;
    },
    close() {
      for (const timer of timers) clearTimeout(timer);
      timers.clear();
      for (const socket of sockets) socket.destroy();
      return new Promise((resolve) => server.close(() => resolve()));
    },
  };
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const mock = await startMockService({ port: Number(process.env.PORT) || 0 });
  console.log(`${mock.url}/`);
  const stop = () => mock.close().then(() => process.exit(0));
  process.on('SIGINT', stop);
  process.on('SIGTERM', stop);
}
