// Chat latency in the app, timed inside the page: a MutationObserver on the message list sees
// each bubble arrive; the frame that shows it is the next requestAnimationFrame, and a message
// posted from that callback runs once the frame's rendering update (style, layout, paint) is
// done. window.fetch is wrapped to stamp the moment the reply arrives.
import { PAGE_STATE } from "./page-readers.mjs";
import { sleep, stop } from "./processes.mjs";
// The end-to-end mock: a plain prompt gets a text reply at once.
import { startMockService } from "../../tests/e2e/mock-service.mjs";

const ONE_SEND = `
const prompt = arguments[0];
const done = arguments[arguments.length - 1];
const now = () => performance.now();
const field = document.getElementById("chatSubmit");
const form = field.closest("form");
const button = form.querySelector('button[type="submit"]');
const list = form.parentElement.parentElement.firstElementChild;
if (!window.__benchRealFetch) {
  const real = window.fetch;
  window.__benchRealFetch = real;
  window.fetch = async function (...args) {
    const response = await real.apply(window, args);
    window.__benchReplyAt = now();
    return response;
  };
}
window.__benchReplyAt = null;
const marks = {};
let finished = false;
function finish(extra) {
  if (finished) return;
  finished = true;
  observer.disconnect();
  done(JSON.stringify({ activatedAt, replyAt: window.__benchReplyAt, marks, ...extra }));
}
function frameAfter(mark) {
  requestAnimationFrame(() => {
    mark.frameAt = now();
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      mark.renderedAt = now();
      if (marks.user?.renderedAt && marks.persona?.renderedAt) finish({});
    };
    channel.port2.postMessage(0);
  });
}
const observer = new MutationObserver((records) => {
  for (const record of records) {
    for (const node of record.addedNodes) {
      if (node.nodeType !== 1) continue;
      const kind = node.className.includes("bg-green") ? "user" : node.className.includes("bg-blue") ? "persona" : null;
      if (!kind || marks[kind]) continue;
      marks[kind] = { addedAt: now() };
      frameAfter(marks[kind]);
    }
  }
});
observer.observe(list, { childList: true });
field.value = prompt;
const activatedAt = now();
button.click();
setTimeout(() => finish({ timedOut: true }), 10000);
`;

// Frames with nothing changed, for comparison: how long the engine's own rendering step takes
// on this page (the animation keeps painting) between requestAnimationFrame and the message.
const IDLE_FRAMES = `
const count = arguments[0];
const done = arguments[arguments.length - 1];
const samples = [];
function next() {
  requestAnimationFrame(() => {
    const frameAt = performance.now();
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      samples.push(performance.now() - frameAt);
      if (samples.length < count) setTimeout(next, 40);
      else done(JSON.stringify(samples));
    };
    channel.port2.postMessage(0);
  });
}
next();
`;

export async function measureChat(appContender, profile, { rounds, warmup }) {
  const mock = await startMockService();
  const { handle, attach } = await appContender.start(profile, {
    GOOGLE_GEMINI_BASE_URL: mock.url,
    GEMINI_API_KEY: "bench-made-up-key",
  });
  let reader = null;
  try {
    await sleep(2500);
    reader = await attach();
    const deadline = Date.now() + 45000;
    while ((await reader.evaluate(PAGE_STATE)).loadEventEnd === null) {
      if (Date.now() > deadline) throw new Error("the app's page did not load");
      await sleep(100);
    }
    await sleep(1000);
    const samples = [];
    for (let i = 0; i < warmup + rounds; i++) {
      const result = JSON.parse(await reader.executeAsync(ONE_SEND, [`Benchmark question ${i + 1}?`]));
      if (result.timedOut) throw new Error(`a chat round timed out: ${JSON.stringify(result)}`);
      if (i >= warmup) {
        samples.push({
          userToDomMs: result.marks.user.addedAt - result.activatedAt,
          replyToDomMs: result.marks.persona.addedAt - result.replyAt,
          userFrameWaitMs: result.marks.user.frameAt - result.marks.user.addedAt,
          replyFrameWaitMs: result.marks.persona.frameAt - result.marks.persona.addedAt,
          userRenderingMs: result.marks.user.renderedAt - result.marks.user.frameAt,
          replyRenderingMs: result.marks.persona.renderedAt - result.marks.persona.frameAt,
          userToFrameMs: result.marks.user.frameAt - result.activatedAt,
          userToRenderedMs: result.marks.user.renderedAt - result.activatedAt,
          replyToFrameMs: result.marks.persona.frameAt - result.replyAt,
          replyToRenderedMs: result.marks.persona.renderedAt - result.replyAt,
        });
      }
      await sleep(150);
    }
    const idleFrames = JSON.parse(await reader.executeAsync(IDLE_FRAMES, [Math.max(10, rounds)]));
    return { ok: true, samples, idleFrames, mockRequests: mock.calls().length };
  } catch (error) {
    return { ok: false, error: String(error?.message ?? error), mockRequests: mock.calls().length };
  } finally {
    await reader?.close().catch(() => {});
    await stop(handle);
    await mock.close();
  }
}
