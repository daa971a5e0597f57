// askPersona and the settings it is built from: the exact request it makes, and that every
// failure becomes the apology without a rejection or a console line.

import { test, afterEach } from "node:test";
import assert from "node:assert/strict";
import http from "node:http";
import { readSettings, PUBLIC_ENDPOINT } from "../scripts/settings.js";

const realFetch = globalThis.fetch;
afterEach(() => {
  globalThis.fetch = realFetch;
  delete globalThis.tidewispSettings;
});

const PERSONA_JSON =
  '"Your responses need to be 512 characters or less. Your name is Wrenna. \\n' +
  "    You are friendly, fun, positive, and make light hearted conversations. \\n" +
  "    You also love Salmon - not to eat, but a fascination with the species, and the color orange. \\n" +
  "    You enjoy asking questions and using lots of emojis. \\n" +
  '    You have peach colored hair and eyes and wear a orange colored salmon hoodie/dress."';

const FALLBACK = "Sowwy, I made a oopsie woopsie :3";
const KEY = "AIzaSyD-abcdefghijklmnopqrstuvwxyz_0123";

function answerWith(value, status = 200) {
  return () => new Response(typeof value === "string" ? value : JSON.stringify(value), { status });
}

test("settings: the shell's values, else an empty key, the default model and the public endpoint", () => {
  const DEFAULT = "gemini-flash-latest";
  assert.deepEqual(readSettings({}), { apiKey: "", model: DEFAULT, apiBaseUrl: PUBLIC_ENDPOINT });
  assert.equal(PUBLIC_ENDPOINT, "https://generativelanguage.googleapis.com");
  const cases = [
    [{ apiKey: "k" }, { apiKey: "k", model: DEFAULT, apiBaseUrl: PUBLIC_ENDPOINT }],
    [{ apiKey: "k", apiBaseUrl: "http://127.0.0.1:8089" }, { apiKey: "k", model: DEFAULT, apiBaseUrl: "http://127.0.0.1:8089" }],
    [{ apiKey: "k", apiBaseUrl: "http://127.0.0.1:8089/" }, { apiKey: "k", model: DEFAULT, apiBaseUrl: "http://127.0.0.1:8089" }],
    [{ apiKey: "k", apiBaseUrl: "http://proxy/gemini/" }, { apiKey: "k", model: DEFAULT, apiBaseUrl: "http://proxy/gemini" }],
    [{ apiKey: 7, apiBaseUrl: "" }, { apiKey: "", model: DEFAULT, apiBaseUrl: PUBLIC_ENDPOINT }],
    [{ apiKey: "k", model: "gemini-3.5-flash-lite" }, { apiKey: "k", model: "gemini-3.5-flash-lite", apiBaseUrl: PUBLIC_ENDPOINT }],
    [{ apiKey: "k", model: "x".repeat(64) }, { apiKey: "k", model: "x".repeat(64), apiBaseUrl: PUBLIC_ENDPOINT }],
  ];
  for (const [given, read] of cases) assert.deepEqual(readSettings({ tidewispSettings: Object.freeze(given) }), read);
  // Anything but a plain model id falls back to the default rather than reaching the URL.
  for (const model of ["", "Gemini-Pro", "models/x", "../x", "a b", "x".repeat(65), "gemini?key=1", 5, null]) {
    assert.equal(readSettings({ tidewispSettings: { model } }).model, DEFAULT, String(model));
  }
});

test("the page's askPersona sends the persona instruction and the prompt alone, key in its header only", async () => {
  // As the shell's start-up script does: the key in a closure, read through a getter.
  let shellKey = KEY;
  globalThis.tidewispSettings = Object.freeze({ get apiKey() { return shellKey; }, apiBaseUrl: "http://127.0.0.1:8089/" });
  const { askPersona, makeAskPersona } = await import("../scripts/persona.js");
  const calls = [];
  globalThis.fetch = async (url, init) => {
    calls.push({ url, init });
    return new Response(JSON.stringify({ candidates: [{ content: { parts: [{ text: `re: ${calls.length}` }] } }] }));
  };
  assert.equal(await askPersona("abc"), "re: 1");
  assert.equal(await askPersona("   "), "re: 2");
  assert.equal(calls[0].url, "http://127.0.0.1:8089/v1beta/models/gemini-flash-latest:generateContent");
  // The page's calls give up on their own: each carries an abort signal.
  assert.ok(calls[0].init.signal instanceof AbortSignal);
  assert.equal(
    calls[0].init.body,
    `{"generationConfig":{},"safetySettings":[],"systemInstruction":{"role":"system","parts":[{"text":${PERSONA_JSON}}]},` +
      '"contents":[{"role":"user","parts":[{"text":"abc"}]}]}',
  );
  // Same instruction every time, and no trace of the earlier turn.
  assert.equal(calls[1].init.body, calls[0].init.body.replace('"text":"abc"', '"text":"   "'));
  for (const { url, init } of calls) {
    assert.equal(init.headers["x-goog-api-key"], KEY);
    assert.ok(!url.includes(KEY) && !init.body.includes(KEY));
  }
  // A key the shell hands the running page applies to the next prompt; so does taking it away.
  for (const next of ["AIzaSyD-a-new-key-handed-to-the-page_99", ""]) {
    shellKey = next;
    await askPersona("again");
    assert.equal(calls.at(-1).init.headers["x-goog-api-key"], next);
  }
  const chosen = makeAskPersona(readSettings({ tidewispSettings: { apiKey: KEY, model: "gemini-3.5-flash-lite" } }));
  await chosen("abc");
  assert.equal(calls.at(-1).url, "https://generativelanguage.googleapis.com/v1beta/models/gemini-3.5-flash-lite:generateContent");
});

test("askPersona never rejects: every failure is the apology, and nothing reaches the console", async (t) => {
  const { makeAskPersona } = await import("../scripts/persona.js");
  const askPersona = makeAskPersona({ apiKey: KEY, apiBaseUrl: "http://127.0.0.1:9" });
  const consoleCalls = ["log", "info", "warn", "error", "debug"].map((name) => t.mock.method(console, name, () => {}));
  const failures = {
    "no response": () => Promise.reject(new TypeError("Failed to fetch")),
    "fetch throws at once": () => {
      throw new TypeError("Invalid header value");
    },
    "500 plain text": answerWith("boom", 500),
    "400 error body": answerWith({ error: { message: "API key not valid.", details: [{ reason: "API_KEY_INVALID" }] } }, 400),
    "empty body": answerWith(""),
    "invalid body": answerWith("{oops"),
    "null body": answerWith("null"),
    "blocked candidate": answerWith({ candidates: [{ finishReason: "SAFETY", content: { parts: [{ text: "x" }] } }] }),
    "recitation": answerWith({ candidates: [{ finishReason: "RECITATION" }] }),
    "blocked prompt": answerWith({ promptFeedback: { blockReason: "SAFETY" } }),
    "not a Response": () => null,
  };
  for (const [name, answer] of Object.entries(failures)) {
    globalThis.fetch = async (...args) => answer(...args);
    assert.equal(await askPersona("hello"), FALLBACK, name);
  }
  for (const call of consoleCalls) assert.equal(call.mock.callCount(), 0);
});

test("askPersona passes empty and long replies on whole", async () => {
  const { makeAskPersona } = await import("../scripts/persona.js");
  const askPersona = makeAskPersona({ apiKey: "", apiBaseUrl: "http://127.0.0.1:9" });
  const long = "🐟".repeat(600);
  const cases = [
    [{}, ""],
    [{ candidates: [{ content: { parts: [] } }] }, ""],
    [{ candidates: [{ content: { parts: [{ text: long }] }, finishReason: "MAX_TOKENS" }] }, long],
  ];
  for (const [answer, reply] of cases) {
    globalThis.fetch = async () => new Response(JSON.stringify(answer));
    assert.equal(await askPersona("q"), reply);
  }
});

test("overlapping calls each fulfil with their own reply, in the order the service answers", async () => {
  const { makeAskPersona } = await import("../scripts/persona.js");
  const askPersona = makeAskPersona({ apiKey: "", apiBaseUrl: "http://127.0.0.1:9" });
  const pending = [];
  globalThis.fetch = (url, init) =>
    new Promise((resolve) => {
      const prompt = JSON.parse(init.body).contents[0].parts[0].text;
      pending.push(() => resolve(new Response(JSON.stringify({ candidates: [{ content: { parts: [{ text: `to ${prompt}` }] } }] }))));
    });
  const order = [];
  const first = askPersona("one").then((reply) => order.push(reply));
  const second = askPersona("two").then((reply) => order.push(reply));
  await new Promise((resolve) => setTimeout(resolve, 0));
  pending[1]();
  await second;
  pending[0]();
  await first;
  assert.deepEqual(order, ["to two", "to one"]);
});

test("a service that never answers, or stalls mid-answer, gives the apology after the time-out", async (t) => {
  const { makeAskPersona } = await import("../scripts/persona.js");
  const sockets = new Set();
  const server = http.createServer((request, response) => {
    if (request.url.includes("stall")) {
      response.writeHead(200, { "Content-Type": "application/json" });
      response.write('{"candidates": [');
    }
    // Otherwise: no answer at all.
  });
  server.on("connection", (socket) => sockets.add(socket));
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  t.after(() => {
    for (const socket of sockets) socket.destroy();
    server.close();
  });
  const base = `http://127.0.0.1:${server.address().port}`;
  for (const model of ["silent", "stall"]) {
    const askPersona = makeAskPersona({ apiKey: KEY, model, apiBaseUrl: base }, { timeoutMs: 300 });
    const started = Date.now();
    assert.equal(await askPersona("hello?"), FALLBACK, model);
    assert.ok(Date.now() - started < 5000, model);
  }
});
