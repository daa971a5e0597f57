// The generateContent client on the wire: request bytes, headers, URL, every failure path and
// the reading of the reply text, with fetch stubbed.

import { test, describe, afterEach } from "node:test";
import assert from "node:assert/strict";
import {
  GoogleGenerativeAI,
  GoogleGenerativeAIError,
  GoogleGenerativeAIFetchError,
  GoogleGenerativeAIResponseError,
} from "../scripts/model-client.js";

const realFetch = globalThis.fetch;
afterEach(() => {
  globalThis.fetch = realFetch;
});

// Replaces fetch with one that records its calls and answers with `answer()`.
function stubFetch(answer) {
  const calls = [];
  globalThis.fetch = async (url, init) => {
    calls.push({ url, init });
    return answer();
  };
  return calls;
}

const json = (value, init = {}) => () =>
  new Response(JSON.stringify(value), { status: 200, headers: { "Content-Type": "application/json" }, ...init });

function model(params = {}, options = { baseUrl: "http://127.0.0.1:9" }) {
  return new GoogleGenerativeAI("KEY-123").getGenerativeModel(
    { model: "gemini-1.5-flash", systemInstruction: "Be brief.\nAlways.", ...params },
    options,
  );
}

const URL_FLASH = "http://127.0.0.1:9/v1beta/models/gemini-1.5-flash:generateContent";

describe("request", () => {
  test("abc: compact body, members in order, one user content", async () => {
    const calls = stubFetch(json({}));
    await model().generateContent("abc");
    assert.equal(
      calls[0].init.body,
      '{"generationConfig":{},"safetySettings":[],' +
        '"systemInstruction":{"role":"system","parts":[{"text":"Be brief.\\nAlways."}]},' +
        '"contents":[{"role":"user","parts":[{"text":"abc"}]}]}',
    );
  });

  test("strings are escaped only where JSON requires it", async () => {
    const cases = [
      ['say "hi" \\ bye', 'say \\"hi\\" \\\\ bye'],
      ["line\nbreak", "line\\nbreak"],
      ["\b\t\f\r", "\\b\\t\\f\\r"],
      ["\u0000\u0001\u001f", "\\u0000\\u0001\\u001f"],
      ["\u007f a/b </script> \u2028", "\u007f a/b </script> \u2028"],
      ["emoji 🐟 é 漢字", "emoji 🐟 é 漢字"],
      ["lone \ud800 x", "lone \\ud800 x"],
      ["\udfff", "\\udfff"],
      ["\udc00\ud83d", "\\udc00\\ud83d"],
      ["   ", "   "],
      ["", ""],
    ];
    for (const [prompt, written] of cases) {
      const calls = stubFetch(json({}));
      await model().generateContent(prompt);
      const body = calls[0].init.body;
      assert.ok(body.endsWith(`"contents":[{"role":"user","parts":[{"text":"${written}"}]}]}`), JSON.stringify(prompt));
      // Well-formed text: it survives UTF-8 encoding unchanged, and reads back as the prompt.
      assert.equal(new TextDecoder().decode(new TextEncoder().encode(body)), body);
      assert.equal(JSON.parse(body).contents[0].parts[0].text, prompt);
    }
  });

  test("URL, method, the three headers in order, nothing else", async () => {
    const calls = stubFetch(json({}));
    await model().generateContent("abc");
    const { url, init } = calls[0];
    assert.equal(url, URL_FLASH);
    assert.deepEqual(Object.keys(init), ["method", "headers", "body"]);
    assert.equal(init.method, "POST");
    assert.deepEqual(Object.entries(init.headers), [
      ["Content-Type", "application/json"],
      ["x-goog-api-client", "genai-js/0.14.1"],
      ["x-goog-api-key", "KEY-123"],
    ]);
    assert.ok(!url.includes("KEY-123"));
  });

  test("model names: prefixed unless they hold a slash; the public endpoint by default", async () => {
    const calls = stubFetch(json({}));
    await model({ model: "tunedModels/my-model" }).generateContent("x");
    await model({}, {}).generateContent("x");
    assert.equal(calls[0].url, "http://127.0.0.1:9/v1beta/tunedModels/my-model:generateContent");
    assert.equal(calls[1].url, "https://generativelanguage.googleapis.com/v1beta/models/gemini-1.5-flash:generateContent");
  });

  test("members without a value are left out; a missing model name is refused", async () => {
    const calls = stubFetch(json({}));
    await model({ systemInstruction: undefined }).generateContent("x");
    assert.deepEqual(Object.keys(JSON.parse(calls[0].init.body)), ["generationConfig", "safetySettings", "contents"]);
    assert.throws(() => new GoogleGenerativeAI("k").getGenerativeModel({}), GoogleGenerativeAIError);
  });

  test("one request per call, no retry", async () => {
    const calls = stubFetch(() => new Response("busy", { status: 503 }));
    await assert.rejects(model().generateContent("x"));
    assert.equal(calls.length, 1);
  });
});

describe("failures", () => {
  test("no response: the fetch failure's message and stack", async () => {
    const cause = new TypeError("Failed to fetch");
    globalThis.fetch = async () => {
      throw cause;
    };
    const error = await model().generateContent("x").catch((e) => e);
    assert.ok(error instanceof GoogleGenerativeAIError);
    assert.ok(!(error instanceof GoogleGenerativeAIFetchError));
    assert.equal(error.message, `[GoogleGenerativeAI Error]: Error fetching from ${URL_FLASH}: Failed to fetch`);
    assert.equal(error.stack, cause.stack);
  });

  test("status outside 2xx: status, reason phrase and detail", async () => {
    const details = [{ "@type": "type.googleapis.com/google.rpc.ErrorInfo", reason: "API_KEY_INVALID" }];
    const cases = [
      {
        answer: () => new Response("upstream exploded", { status: 500, statusText: "Internal Server Error" }),
        text: "[500 Internal Server Error] ",
        errorDetails: undefined,
      },
      {
        answer: json({ error: { code: 400, message: "API key not valid.", details } }, { status: 400, statusText: "Bad Request" }),
        text: `[400 Bad Request] API key not valid. ${JSON.stringify(details)}`,
        errorDetails: details,
      },
      {
        answer: json({ error: { message: "no such model" } }, { status: 404, statusText: "Not Found" }),
        text: "[404 Not Found] no such model",
        errorDetails: undefined,
      },
      {
        answer: json({ message: "not an error object" }, { status: 429, statusText: "" }),
        text: "[429 ] ",
        errorDetails: undefined,
      },
    ];
    for (const { answer, text, errorDetails } of cases) {
      stubFetch(answer);
      const error = await model().generateContent("x").catch((e) => e);
      assert.ok(error instanceof GoogleGenerativeAIFetchError, text);
      assert.equal(error.message, `[GoogleGenerativeAI Error]: Error fetching from ${URL_FLASH}: ${text}`);
      assert.equal(error.status, Number(text.slice(1, 4)));
      assert.deepEqual(error.errorDetails, errorDetails);
      assert.equal("errorDetails" in error, errorDetails !== undefined);
    }
  });

  test("success status with an empty or broken body: the JSON reader's own error", async () => {
    for (const body of ["", "{", "<html>"]) {
      stubFetch(() => new Response(body, { status: 200 }));
      const error = await model().generateContent("x").catch((e) => e);
      assert.ok(error instanceof SyntaxError, JSON.stringify(body));
      assert.ok(!(error instanceof GoogleGenerativeAIError));
    }
  });

  test("valid JSON that is no object is refused clearly", async () => {
    for (const body of ["null", "42", '"text"']) {
      stubFetch(() => new Response(body, { status: 200 }));
      await assert.rejects(model().generateContent("x"), GoogleGenerativeAIError);
    }
  });
});

describe("reply text", () => {
  async function replyTo(answer) {
    stubFetch(json(answer));
    const result = await model().generateContent("x");
    return result.response.text();
  }
  const candidate = (parts, extra = {}) => ({ content: { role: "model", parts }, ...extra });

  test("parts are joined without separators, code in fences", async () => {
    const cases = [
      [[{ text: "Hi" }, { text: " there" }], "Hi there"],
      [[{ executableCode: { language: "PYTHON", code: "abc" } }], "\n```python\nabc\n```\n"],
      [[{ codeExecutionResult: { outcome: "OUTCOME_OK", output: "42" } }], "\n```\n42\n```\n"],
      [
        [{ text: "Run:" }, { executableCode: { code: "print(1)" } }, { codeExecutionResult: { output: "1" } }, { text: "Done" }],
        "Run:\n```python\nprint(1)\n```\n\n```\n1\n```\nDone",
      ],
      [[{ text: "" }, { functionCall: { name: "f" } }], ""],
      [[], ""],
    ];
    for (const [parts, reply] of cases) assert.equal(await replyTo({ candidates: [candidate(parts)] }), reply);
    assert.equal(await replyTo({ candidates: [{ finishReason: "STOP" }] }), "");
    assert.equal(await replyTo({ candidates: [{ content: { role: "model" } }] }), "");
  });

  test("other finish reasons keep the text; prompt feedback is ignored with candidates", async () => {
    for (const finishReason of ["MAX_TOKENS", "OTHER", "STOP", "SOMETHING_NEW"]) {
      const answer = { candidates: [candidate([{ text: "cut off" }], { finishReason })], promptFeedback: { blockReason: "SAFETY" } };
      assert.equal(await replyTo(answer), "cut off");
    }
  });

  test("blocked candidates and blocked prompts throw with the answer attached", async () => {
    const cases = [
      [{ candidates: [candidate([{ text: "t" }], { finishReason: "SAFETY" })] }, "Candidate was blocked due to SAFETY"],
      [{ candidates: [candidate([], { finishReason: "RECITATION", finishMessage: "quoted" })] }, "Candidate was blocked due to RECITATION: quoted"],
      [{ candidates: [candidate([], { finishReason: "SAFETY", finishMessage: "" })] }, "Candidate was blocked due to SAFETY"],
      [{ promptFeedback: { blockReason: "SAFETY" } }, "Text not available. Response was blocked due to SAFETY"],
      [{ candidates: [], promptFeedback: { blockReason: "OTHER", blockReasonMessage: "no" } }, "Text not available. Response was blocked due to OTHER: no"],
      [{ promptFeedback: {} }, "Text not available. Response was blocked"],
      [{ promptFeedback: { blockReasonMessage: "why" } }, "Text not available. Response was blocked: why"],
    ];
    for (const [answer, text] of cases) {
      stubFetch(json(answer));
      const { response } = await model().generateContent("x");
      assert.throws(
        () => response.text(),
        (error) =>
          error instanceof GoogleGenerativeAIResponseError &&
          error.message === `[GoogleGenerativeAI Error]: ${text}` &&
          error.response === response,
      );
    }
  });

  test("neither candidates nor feedback: the empty string", async () => {
    assert.equal(await replyTo({}), "");
    assert.equal(await replyTo({ candidates: [], usageMetadata: { totalTokenCount: 3 } }), "");
  });

  test("several candidates: one warning, then the first candidate only", async (t) => {
    const warn = t.mock.method(console, "warn", () => {});
    const reply = await replyTo({
      candidates: [candidate([{ text: "first" }]), candidate([{ text: "second" }], { finishReason: "SAFETY" }), candidate([])],
    });
    assert.equal(reply, "first");
    assert.deepEqual(
      warn.mock.calls.map((call) => call.arguments),
      [["This response had 3 candidates. Returning text from the first candidate only. Access response.candidates directly to use the other candidates."]],
    );

    stubFetch(json({ candidates: [candidate([], { finishReason: "SAFETY" }), candidate([{ text: "ok" }])] }));
    const { response } = await model().generateContent("x");
    assert.throws(() => response.text(), GoogleGenerativeAIResponseError);
    assert.equal(warn.mock.callCount(), 2);
  });

  test("the answer's own members stay as parsed", async () => {
    stubFetch(json({ candidates: [candidate([{ text: "a" }])], usageMetadata: { totalTokenCount: 1 } }));
    const { response } = await model().generateContent("x");
    assert.equal(JSON.stringify(response), JSON.stringify({ candidates: [candidate([{ text: "a" }])], usageMetadata: { totalTokenCount: 1 } }));
  });
});
