// Reading a running page, attached after the fact so the start-up itself is not driven:
// WebDriver (WebKitWebDriver --target, through the repository's one WebDriver client) for the
// app, WebKit's remote inspector protocol for MiniBrowser, the DevTools protocol for Chromium.
// All three evaluate the same expression.
import { readFileSync } from "node:fs";
import { createSession } from "../../tests/e2e/webdriver.mjs";
import { freePort, launch, sleep, stop, waitForPort } from "./processes.mjs";
import { openWebSocket } from "./websocket.mjs";

// What every contender's page reports: its navigation's load event on the wall clock
// (performance.timeOrigin + loadEventEnd), whether the music plays and how far it has got.
export const PAGE_STATE = `JSON.stringify((() => {
  const nav = performance.getEntriesByType("navigation")[0];
  const audio = document.querySelector("audio");
  return {
    href: location.href,
    readyState: document.readyState,
    timeOrigin: performance.timeOrigin,
    loadEventEnd: nav && nav.loadEventEnd > 0 ? performance.timeOrigin + nav.loadEventEnd : null,
    audioPaused: audio ? audio.paused : null,
    audioTime: audio ? audio.currentTime : null,
    audioError: audio && audio.error ? audio.error.code : null,
    now: performance.timeOrigin + performance.now(),
  };
})())`;

// WebDriver attached to a WebKit program started with WEBKIT_INSPECTOR_SERVER=127.0.0.1:port.
export async function attachWebDriver(inspectorPort, env) {
  const port = await freePort();
  const driver = launch("WebKitWebDriver", [`--port=${port}`, `--target=127.0.0.1:${inspectorPort}`], { env });
  try {
    await waitForPort(port, 15000, () => !driver.exited);
    const session = await createSession(`http://127.0.0.1:${port}`, {}, { commandTimeoutMs: 30000 });
    await session.setTimeouts({ script: 60000, pageLoad: 20000 });
    return {
      evaluate: async (expression) => JSON.parse(await session.execute(`return ${expression};`)),
      executeAsync: (script, args = [], timeoutMs = 70000) => session.executeAsync(script, args, { timeoutMs }),
      close: async () => {
        await session.delete({ timeoutMs: 5000 }).catch(() => {});
        await stop(driver);
      },
    };
  } catch (error) {
    await stop(driver);
    throw error;
  }
}

// WebKit's remote inspector (WEBKIT_INSPECTOR_HTTP_SERVER) on a page with developer extras:
// the page target is reached through the Target domain of the WebPage connection.
export async function attachWebKitInspector(httpPort, pageUrl, timeoutMs = 30000) {
  const deadline = Date.now() + timeoutMs;
  let socketPath = null;
  while (!socketPath) {
    const listing = await fetch(`http://127.0.0.1:${httpPort}/`).then((r) => r.text(), () => "");
    for (const row of listing.split("<tr>")) {
      const path = /\/socket\/\d+\/\d+\/WebPage/.exec(row)?.[0];
      if (path && row.includes(`>${pageUrl}<`)) socketPath = path;
    }
    if (!socketPath) {
      if (Date.now() > deadline) throw new Error(`no inspectable page for ${pageUrl}`);
      await sleep(100);
    }
  }
  const ws = await openWebSocket(`ws://127.0.0.1:${httpPort}${socketPath}`);
  const pending = new Map();
  let nextId = 1;
  let resolveTarget;
  const target = new Promise((resolve) => (resolveTarget = resolve));
  ws.onMessage((text) => {
    const message = JSON.parse(text);
    if (message.method === "Target.targetCreated" && message.params.targetInfo.type === "page") {
      resolveTarget(message.params.targetInfo.targetId);
    } else if (message.method === "Target.dispatchMessageFromTarget") {
      const inner = JSON.parse(message.params.message);
      pending.get(inner.id)?.(inner);
      pending.delete(inner.id);
    }
  });
  const targetId = await Promise.race([target, sleep(10000).then(() => null)]);
  if (!targetId) {
    ws.close();
    throw new Error("the inspector announced no page target");
  }
  return {
    evaluate: (expression) =>
      new Promise((resolve, reject) => {
        const id = nextId++;
        const timer = setTimeout(() => reject(new Error("inspector evaluate timed out")), 20000);
        pending.set(id, (reply) => {
          clearTimeout(timer);
          if (reply.error || reply.result?.wasThrown) reject(new Error(JSON.stringify(reply)));
          else resolve(JSON.parse(reply.result.result.value));
        });
        ws.send(JSON.stringify({
          id: 1000 + id,
          method: "Target.sendMessageToTarget",
          params: { targetId, message: JSON.stringify({ id, method: "Runtime.evaluate", params: { expression, returnByValue: true } }) },
        }));
      }),
    close: async () => ws.close(),
  };
}

// Chromium's DevTools protocol: the port comes from DevToolsActivePort in the profile folder.
export async function attachDevTools(profileDir, pageUrl, timeoutMs = 30000) {
  const deadline = Date.now() + timeoutMs;
  let wsUrl = null;
  while (!wsUrl) {
    try {
      const port = Number(readFileSync(`${profileDir}/DevToolsActivePort`, "utf8").split("\n")[0]);
      const targets = await fetch(`http://127.0.0.1:${port}/json/list`).then((r) => r.json());
      wsUrl = targets.find((t) => t.type === "page" && t.url.startsWith(pageUrl))?.webSocketDebuggerUrl ?? null;
    } catch {
      // Not written or not listening yet.
    }
    if (!wsUrl) {
      if (Date.now() > deadline) throw new Error(`no DevTools page for ${pageUrl}`);
      await sleep(100);
    }
  }
  const ws = await openWebSocket(wsUrl);
  const pending = new Map();
  let nextId = 1;
  ws.onMessage((text) => {
    const message = JSON.parse(text);
    if (message.id !== undefined) {
      pending.get(message.id)?.(message);
      pending.delete(message.id);
    }
  });
  return {
    evaluate: (expression) =>
      new Promise((resolve, reject) => {
        const id = nextId++;
        const timer = setTimeout(() => reject(new Error("DevTools evaluate timed out")), 20000);
        pending.set(id, (reply) => {
          clearTimeout(timer);
          if (reply.error || reply.result?.exceptionDetails) reject(new Error(JSON.stringify(reply)));
          else resolve(JSON.parse(reply.result.result.value));
        });
        ws.send(JSON.stringify({ id, method: "Runtime.evaluate", params: { expression, returnByValue: true } }));
      }),
    close: async () => ws.close(),
  };
}
