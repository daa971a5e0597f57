// The chat panel on the home page's own tree: sending, the heading, text kept as text, one
// bubble per entry, and no entry lost when replies and sends interleave.

import { test, describe, afterEach } from "node:test";
import assert from "node:assert/strict";
import { announce } from "../scripts/announce.js";
import { ChatPanel, MessageBubble, findChatPanel, withoutRedundantEmojiSelectors } from "../scripts/chat-panel.js";
import { HOME_BODY, pageWindow } from "./fixtures/pages.mjs";

let window;
afterEach(async () => {
  await window?.happyDOM.close();
});

// A home page with the panel attached; askPersona answers only when the test says so.
function homeWithPanel({ newEntryID, announced = [] } = {}) {
  window = pageWindow("/", HOME_BODY);
  const doc = window.document;
  const asked = [];
  let count = 0;
  const askPersona = (prompt) =>
    new Promise((resolve) => {
      asked.push({ prompt, answer: resolve });
    });
  const panel = ChatPanel(findChatPanel(doc), {
    askPersona,
    newEntryID: newEntryID ?? (() => `id-${++count}`),
    announce: (text) => announced.push(text),
  });
  const field = doc.getElementById("chatSubmit");
  const list = doc.querySelector(".flex-col-reverse");
  const heading = doc.querySelector("label > p");
  const form = doc.querySelector("form");
  function send(text) {
    field.value = text;
    const event = new window.SubmitEvent("submit", { cancelable: true, submitter: doc.querySelector("button") });
    form.dispatchEvent(event);
    return event;
  }
  // As shown: the reversed column draws the lowest flex order at the bottom, newest first.
  const shown = () => [...list.children].sort((a, b) => Number(a.style.order) - Number(b.style.order));
  const texts = () => shown().map((bubble) => bubble.textContent);
  return { doc, panel, field, list, heading, asked, send, shown, texts };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("sending", () => {
  test("a prompt becomes a user bubble at once, the reply a persona bubble when it arrives", async () => {
    const { panel, field, list, heading, asked, send } = homeWithPanel();
    assert.equal(heading.className, "text-3xl");

    const event = send("Hi Wrenna");
    assert.ok(event.defaultPrevented);
    assert.equal(field.value, "");
    assert.equal(heading.className, "hidden");
    assert.deepEqual(asked.map((a) => a.prompt), ["Hi Wrenna"]);
    assert.deepEqual(panel.convo, [{ ID: "id-1", message: "Hi Wrenna", poster: "user" }]);
    assert.equal(
      list.innerHTML,
      '<div class="inline-flex rounded-md p-4 m-2 max-w-80 md:max-w-prose self-end text-white bg-green-600" role="article" aria-label="You" style="order: 0;"><p class="break-words overflow-hidden">Hi Wrenna</p></div>',
    );

    asked[0].answer("Hello! 🐟");
    await settle();
    assert.deepEqual(panel.convo[0], { ID: "id-2", message: "Hello! 🐟", poster: "wrenna" });
    assert.equal(list.lastElementChild.className, "inline-flex rounded-md p-4 m-2 max-w-80 md:max-w-prose self-start text-white bg-blue-700");
    assert.equal(list.children.length, 2);
    assert.equal(heading.className, "hidden");
  });

  test("after a click on Go!, sent or empty, the focus is back in the field", (t) => {
    t.mock.method(console, "error", () => {});
    const { doc, field, send } = homeWithPanel();
    const button = doc.querySelector("button");
    for (const text of ["first", ""]) {
      button.focus();
      assert.equal(doc.activeElement, button);
      send(text);
      assert.equal(doc.activeElement, field, `after sending ${JSON.stringify(text)}`);
    }
  });

  test("markup in prompts and replies stays text", async () => {
    const { list, asked, send } = homeWithPanel();
    const markup = '<b>bold</b> &amp; <img src=x onerror="alert(1)"> **md**';
    send(markup);
    asked[0].answer(markup);
    await settle();
    for (const bubble of list.children) {
      assert.equal(bubble.children.length, 1);
      assert.equal(bubble.firstElementChild.childElementCount, 0);
      assert.equal(bubble.textContent, markup);
    }
  });

  test("an empty field only logs Empty Prompt, each time; spaces are sent", async (t) => {
    const logged = t.mock.method(console, "error", () => {});
    const { panel, heading, asked, send, texts } = homeWithPanel();
    assert.ok(send("").defaultPrevented);
    send("");
    assert.deepEqual(logged.mock.calls.map((call) => call.arguments[0].message), ["Empty Prompt", "Empty Prompt"]);
    assert.ok(logged.mock.calls.every((call) => call.arguments[0] instanceof Error));
    assert.equal(panel.convo.length, 0);
    assert.equal(asked.length, 0);
    assert.equal(heading.className, "text-3xl");

    send("   ");
    assert.deepEqual(asked.map((a) => a.prompt), ["   "]);
    assert.deepEqual(texts(), ["   "]);
    // The second of two quick activations finds the field emptied by the first.
    send("");
    assert.equal(logged.mock.callCount(), 3);
  });

  test("an empty reply gives a persona bubble without text", async () => {
    const { list, asked, send } = homeWithPanel();
    send("?");
    asked[0].answer("");
    await settle();
    assert.equal(list.lastElementChild.textContent, "");
    assert.match(list.lastElementChild.className, /bg-blue-700/);
  });

  test("an identifier failure at send is logged and leaves the panel as it was", (t) => {
    const logged = t.mock.method(console, "error", () => {});
    const { panel, field, list, asked, send } = homeWithPanel({
      newEntryID: () => {
        throw new Error("crypto.getRandomValues() not supported.");
      },
    });
    send("kept");
    assert.equal(logged.mock.callCount(), 1);
    assert.equal(panel.convo.length, 0);
    assert.equal(list.children.length, 0);
    assert.equal(asked.length, 0);
    assert.equal(field.value, "kept");
  });
});

describe("conversation", () => {
  test("interleaved sends and replies: every entry kept, one bubble inserted per entry", async () => {
    const { panel, list, asked, send, texts } = homeWithPanel();
    const added = [];
    let removed = 0;
    new window.MutationObserver((records) => {
      for (const record of records) {
        added.push(...record.addedNodes);
        removed += record.removedNodes.length;
      }
    }).observe(list, { childList: true, subtree: true, characterData: true, attributes: true });

    send("A");
    send("B");
    asked[1].answer("reply B");
    await settle();
    send("C");
    asked[0].answer("reply A");
    asked[2].answer("reply C");
    await settle();

    const expected = ["reply C", "reply A", "C", "reply B", "B", "A"];
    assert.deepEqual(panel.convo.map((entry) => entry.message), expected);
    assert.deepEqual(texts(), expected);
    assert.equal(new Set(panel.convo.map((entry) => entry.ID)).size, 6);
    await settle();
    assert.equal(added.length, 6);
    assert.equal(removed, 0);
    assert.deepEqual(added.map((node) => node.textContent), ["A", "B", "reply B", "C", "reply A", "reply C"]);
  });

  test("alterConvo applies each update to the list current at that moment", () => {
    const { panel, texts } = homeWithPanel();
    const entry = (ID) => ({ ID, message: ID, poster: "user" });
    const updates = ["x", "y", "z"].map((ID) => (current) => [entry(ID), ...current]);
    for (const update of updates) panel.alterConvo(update);
    assert.deepEqual(texts(), ["z", "y", "x"]);
  });

  test("a reply arriving after the panel is gone is dropped", async () => {
    const { panel, asked, send, texts } = homeWithPanel();
    send("bye");
    panel.detach();
    asked[0].answer("too late");
    await settle();
    assert.deepEqual(texts(), ["bye"]);
    send("not sent");
    assert.equal(asked.length, 1);
  });
});

describe("for assistive technology", () => {
  test("a named log, oldest first in the document, each bubble named after its sender; a Tab stop once it holds one", async () => {
    const { list, asked, send, shown } = homeWithPanel();
    assert.equal(list.getAttribute("role"), "log");
    assert.equal(list.getAttribute("aria-label"), "Conversation");
    assert.equal(list.getAttribute("tabindex"), null, "empty, it has no height: no Tab stop");
    send("first");
    send("second");
    asked[1].answer("to second");
    asked[0].answer("to first");
    await settle();
    assert.equal(list.tabIndex, 0);
    const read = (bubbles) => bubbles.map((bubble) => `${bubble.getAttribute("role")} ${bubble.getAttribute("aria-label")}: ${bubble.textContent}`);
    const oldestFirst = ["article You: first", "article You: second", "article Wrenna: to second", "article Wrenna: to first"];
    assert.deepEqual(read([...list.children]), oldestFirst);
    assert.deepEqual(read(shown()), [...oldestFirst].reverse());
  });

  test("busy while any reply is pending; each reply announced once as it arrives, none after the panel is gone", async () => {
    const announced = [];
    const { panel, list, asked, send } = homeWithPanel({ announced });
    send("one");
    send("two");
    assert.equal(list.getAttribute("aria-busy"), "true");
    asked[0].answer("Hi <b>there</b>");
    await settle();
    assert.equal(list.getAttribute("aria-busy"), "true");
    asked[1].answer("");
    await settle();
    assert.equal(list.getAttribute("aria-busy"), null);
    assert.deepEqual(announced, ["Wrenna: Hi <b>there</b>", "Wrenna: "]);

    send("three");
    panel.detach();
    asked[2].answer("late");
    await settle();
    assert.equal(announced.length, 2);
  });

  test("announce reaches the shell's handler where there is one, and is silent elsewhere", () => {
    const posted = [];
    announce("Wrenna: hi", { webkit: { messageHandlers: { tidewispAnnounce: { postMessage: (text) => posted.push(text) } } } });
    assert.deepEqual(posted, ["Wrenna: hi"]);
    for (const scope of [{}, { webkit: {} }, { webkit: { messageHandlers: {} } }, { chrome: { webview: {} } }]) {
      assert.doesNotThrow(() => announce("x", scope));
    }
    const refusing = { webkit: { messageHandlers: { tidewispAnnounce: { postMessage: () => { throw new Error("gone"); } } } } };
    assert.doesNotThrow(() => announce("x", refusing));
  });
});

test("MessageBubble: persona tag on the left in blue, anything else on the right in green", () => {
  window = pageWindow("/", "");
  const classes = (poster) => MessageBubble(window.document, { content: "c", poster }).className;
  assert.match(classes("wrenna"), / self-start text-white bg-blue-700$/);
  for (const poster of ["user", "Wrenna", ""]) assert.match(classes(poster), / self-end text-white bg-green-600$/);
});

describe("emoji from GTK's picker (each with U+FE0F)", () => {
  test("a selector after an emoji that is shown as emoji anyway goes; one that picks the emoji form stays", () => {
    const cases = [
      ["\u{1F604}\uFE0F", "\u{1F604}"],
      ["a\u{1F604}\uFE0Fb\u{1F41F}\uFE0F", "a\u{1F604}b\u{1F41F}"],
      ["\u{1F9D1}\u200D\u{1F4BB}\uFE0F", "\u{1F9D1}\u200D\u{1F4BB}"],
      ["\u2764\uFE0F", "\u2764\uFE0F"],
      ["1\uFE0F\u20E3", "1\uFE0F\u20E3"],
      ["\u{1F3F3}\uFE0F\u200D\u{1F308}", "\u{1F3F3}\uFE0F\u200D\u{1F308}"],
      ["plain text \uFE0F", "plain text \uFE0F"],
    ];
    for (const [text, shown] of cases) assert.equal(withoutRedundantEmojiSelectors(text), shown, JSON.stringify(text));
  });

  test("the field drops it as the emoji arrives, caret after the emoji; the bubble shows it without", async () => {
    const { field, asked, send, texts } = homeWithPanel();
    field.value = "hi \u{1F604}\uFE0F!";
    field.setSelectionRange(6, 6); // right after the picked pair (UTF-16 units)
    field.dispatchEvent(new window.Event("input", { bubbles: true }));
    assert.equal(field.value, "hi \u{1F604}!");
    assert.deepEqual([field.selectionStart, field.selectionEnd], [5, 5]);
    send(field.value);
    asked[0].answer("back: \u{1F604}\uFE0F");
    await settle();
    assert.equal(asked[0].prompt, "hi \u{1F604}!");
    assert.deepEqual(texts(), ["back: \u{1F604}", "hi \u{1F604}!"]);
  });
});
