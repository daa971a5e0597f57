// Page behaviour: broken pictures, the music replayed from memory, and the about page's
// in-place switch to home and back.

import { test, describe, afterEach } from "node:test";
import assert from "node:assert/strict";
import {
  id3v2TagsLength,
  START_MUSIC_EVENT,
  startMediaPane,
  tagStripper,
  watchPicture,
  watchMusic,
} from "../scripts/media-pane.js";
import { startAboutPage } from "../scripts/about.js";
import { isPageEntry } from "../scripts/page-entry.js";
import { ABOUT_BODY, HOME_BODY, HOME_ENTRY_SCRIPT, HOME_PAYLOAD, pageWindow } from "./fixtures/pages.mjs";

let window;
const realFetch = globalThis.fetch;
afterEach(async () => {
  globalThis.fetch = realFetch;
  await window?.happyDOM.close();
});

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("pictures", () => {
  test("a load error uncovers the alt text and keeps the rest of the style", () => {
    window = pageWindow("/", HOME_BODY);
    const [background, persona] = window.document.querySelectorAll("img");
    watchPicture(background);
    watchPicture(persona);
    persona.dispatchEvent(new window.Event("error"));
    assert.equal(persona.style.getPropertyValue("color"), "");
    assert.equal(persona.style.getPropertyValue("position"), "absolute");
    assert.equal(persona.style.getPropertyValue("bottom"), "0px");
    assert.equal(background.style.getPropertyValue("color"), "transparent");
  });

  test("an error from before the script ran is noticed; a picture still loading is left alone", () => {
    window = pageWindow("/", HOME_BODY);
    const [background, persona] = window.document.querySelectorAll("img");
    Object.defineProperties(persona, { complete: { value: true }, naturalWidth: { value: 0 } });
    Object.defineProperties(background, { complete: { value: false }, naturalWidth: { value: 0 } });
    watchPicture(persona);
    watchPicture(background);
    assert.equal(persona.style.getPropertyValue("color"), "");
    assert.equal(background.style.getPropertyValue("color"), "transparent");
  });
});

describe("music", () => {
  // An ID3v2 header: version, flags, body size as four syncsafe bytes.
  const id3 = (flags, size) => [0x49, 0x44, 0x33, 4, 0, flags, ...size];
  const FRAMES = [0xff, 0xfb, 0x90, 0x64];

  test("the leading ID3v2 tags are measured by their syncsafe size", () => {
    const cases = [
      ["no tag", FRAMES, 0],
      // 0x01 0x23 is 163 in 7-bit bytes (291 if read as plain bytes)
      ["syncsafe size", [...id3(0, [0, 0, 1, 0x23]), ...Array(163).fill(0), ...FRAMES], 173],
      ["footer flag", [...id3(0x10, [0, 0, 0, 2]), 0, 0, ...Array(10).fill(0x33), ...FRAMES], 22],
      ["two tags", [...id3(0, [0, 0, 0, 1]), 0, ...id3(0, [0, 0, 0, 0]), ...FRAMES], 21],
      ["size byte over 0x7f: no tag", [...id3(0, [0, 0, 0, 0x80]), ...FRAMES], 0],
      ["size past the end: no tag", [...id3(0, [0, 0, 1, 0]), ...FRAMES], 0],
      ["cut-off header", [0x49, 0x44, 0x33, 4, 0], 0],
    ];
    for (const [name, bytes, length] of cases) {
      assert.equal(id3v2TagsLength(new Uint8Array(bytes)), length, name);
      // Arriving in two pieces, cut anywhere, the stripped stream is the same.
      for (let cut = 0; cut <= bytes.length; cut++) {
        const stripper = tagStripper();
        const out = [bytes.slice(0, cut), bytes.slice(cut)].flatMap((piece) => [...(stripper.push(new Uint8Array(piece)) ?? [])]);
        out.push(...(stripper.end() ?? []));
        assert.deepEqual(out, bytes.slice(length), `${name}, cut at ${cut}`);
      }
    }
  });

  // A MediaSource that records what it is given; the element opens it with open(). Its buffer is
  // busy from each append until the next turn of the event loop.
  class FakeMediaSource extends EventTarget {
    static supported = true;
    static isTypeSupported = (type) => FakeMediaSource.supported && type === "audio/mpeg";
    readyState = "closed";
    appended = [];
    ended = [];
    addSourceBuffer(type) {
      assert.equal(type, "audio/mpeg");
      const buffer = new EventTarget();
      buffer.updating = false;
      buffer.appendBuffer = (bytes) => {
        assert.equal(buffer.updating, false, "one append at a time");
        buffer.updating = true;
        this.appended.push([...bytes]);
        setTimeout(() => {
          buffer.updating = false;
          buffer.dispatchEvent(new Event("updateend"));
        });
      };
      return buffer;
    }
    endOfStream(error) {
      assert.equal(this.readyState, "open");
      this.ended.push(error ?? "");
      this.readyState = "ended";
    }
    open() {
      this.readyState = "open";
      this.dispatchEvent(new Event("sourceopen"));
    }
  }

  const TAGGED = [...id3(0, [0, 0, 0, 2]), 0, 0, ...FRAMES];

  // An audio element whose error code the test sets, with fetch, object URLs and MediaSource stubbed.
  function music({
    origin,
    failedBefore = null,
    mediaSource = true,
    answer = () => new Response(new Uint8Array(TAGGED), { headers: { "Content-Type": "audio/mpeg" } }),
  } = {}) {
    window = pageWindow("/", HOME_BODY, origin);
    const audio = window.document.querySelector("audio");
    let error = failedBefore === null ? null : { code: failedBefore };
    Object.defineProperty(audio, "error", { get: () => error });
    const log = { fetched: [], played: 0, objects: [], revoked: [] };
    audio.play = async () => {
      log.played++;
    };
    const urls = {
      createObjectURL: (object) => `blob:${window.location.origin}/${log.objects.push(object)}`,
      revokeObjectURL: (url) => log.revoked.push(url),
    };
    const fetchImpl = async (url) => {
      log.fetched.push(url);
      return answer();
    };
    const fail = async (code) => {
      error = { code };
      audio.dispatchEvent(new window.Event("error"));
      await settle();
    };
    FakeMediaSource.supported = mediaSource;
    const options = { fetchImpl, urls, MediaSourceImpl: FakeMediaSource, delay: async () => {} };
    return { audio, log, fail, start: () => watchMusic(audio, options) };
  }

  test("an unsupported source is replayed once, without its tag, through a MediaSource, looping", async () => {
    const { audio, log, fail, start } = music();
    start();
    await fail(4);
    assert.deepEqual(log.fetched, ["http://127.0.0.1:8080/brooksong.mp3"]);
    assert.equal(audio.src, "blob:http://127.0.0.1:8080/1");
    assert.ok(audio.loop);
    assert.equal(log.played, 1);
    const [source] = log.objects;
    source.open();
    assert.deepEqual(log.revoked, ["blob:http://127.0.0.1:8080/1"], "freed once attached");
    for (let i = 0; i < 5; i++) await settle();
    assert.deepEqual(source.appended, [FRAMES]);
    assert.deepEqual(source.ended, [""], "the stream ends after the one append");
  });

  test("on a scheme the engine does not stream from, the copy is asked for at once and fed as it arrives", async () => {
    // The body arrives in pieces the test hands over; the tag is cut across the first two.
    let body;
    const answer = () =>
      new Response(new ReadableStream({ start: (controller) => (body = controller) }), { headers: { "Content-Type": "audio/mpeg" } });
    const { audio, log, start } = music({ origin: "tidewisp://localhost", answer });
    start();
    await settle();
    assert.deepEqual(log.fetched, ["tidewisp://localhost/brooksong.mp3"], "no error waited for");
    assert.equal(log.played, 1, "played before any byte arrived");
    const [source] = log.objects;
    source.open();
    const more = [0xff, 0xfb, 0x90, 0x44];
    for (const piece of [TAGGED.slice(0, 5), TAGGED.slice(5), more]) {
      body.enqueue(new Uint8Array(piece));
      for (let i = 0; i < 3; i++) await settle();
    }
    assert.deepEqual(source.appended, [FRAMES, more], "each piece appended once it came, the tag left out");
    assert.deepEqual(source.ended, [], "open while the file is still arriving");
    body.close();
    for (let i = 0; i < 3; i++) await settle();
    assert.deepEqual(source.ended, [""]);
    assert.match(audio.src, /^blob:/);
  });

  test("a body that fails half-way ends the stream as a network error; stop cancels the reading", async () => {
    let body;
    let cancelled = false;
    const answer = () =>
      new Response(new ReadableStream({ start: (controller) => (body = controller), cancel: () => (cancelled = true) }));
    const { log, fail, start } = music({ origin: "tidewisp://localhost", answer });
    const stop = start();
    await settle();
    log.objects[0].open();
    body.enqueue(new Uint8Array(FRAMES));
    await settle();
    body.error(new Error("gone"));
    for (let i = 0; i < 3; i++) await settle();
    assert.deepEqual(log.objects[0].ended, ["network"]);
    await fail(3);
    assert.equal(log.fetched.length, 2, "fetched anew");
    stop();
    await settle();
    assert.ok(cancelled, "the second reading was cancelled");
  });

  test("without MediaSource support the copy is a blob, freed on stop", async () => {
    const { audio, log, fail, start } = music({ mediaSource: false });
    const stop = start();
    await fail(4);
    const [blob] = log.objects;
    assert.equal(blob.type, "audio/mpeg");
    assert.deepEqual([...new Uint8Array(await blob.arrayBuffer())], FRAMES);
    assert.equal(audio.src, "blob:http://127.0.0.1:8080/1");
    stop();
    assert.deepEqual(log.revoked, ["blob:http://127.0.0.1:8080/1"]);
  });

  test("a file without a tag is played whole", async () => {
    const { log, fail, start } = music({ mediaSource: false, answer: () => new Response(new Uint8Array(FRAMES)) });
    start();
    await fail(4);
    assert.deepEqual([...new Uint8Array(await log.objects[0].arrayBuffer())], FRAMES);
  });

  test("a failing copy is tried three more times, fetched anew each time, each blob URL freed", async () => {
    const { audio, log, fail, start } = music({ mediaSource: false });
    start();
    await fail(4);
    for (const code of [4, 3, 2, 4, 4]) await fail(code);
    assert.deepEqual(log.fetched, Array(4).fill("http://127.0.0.1:8080/brooksong.mp3"));
    assert.equal(log.played, 4);
    assert.equal(audio.src, "blob:http://127.0.0.1:8080/4");
    assert.deepEqual(log.revoked, [1, 2, 3].map((n) => `blob:http://127.0.0.1:8080/${n}`));
  });

  test("a failure from before the script ran is mended at once", async () => {
    const { audio, log, start } = music({ failedBefore: 4 });
    start();
    await settle();
    assert.equal(log.fetched.length, 1);
    assert.match(audio.src, /^blob:/);
  });

  test("other failures, and a copy that cannot be fetched, mean silence", async () => {
    for (const code of [1, 2, 3]) {
      const { audio, log, fail, start } = music();
      start();
      await fail(code);
      assert.equal(log.fetched.length, 0);
      assert.equal(audio.getAttribute("src"), "/brooksong.mp3");
      await window.happyDOM.close();
    }
    const { audio, log, fail, start } = music({ answer: () => new Response("missing", { status: 404 }) });
    start();
    await fail(4);
    await fail(4);
    assert.equal(log.fetched.length, 1);
    assert.equal(log.played, 0);
    assert.equal(audio.getAttribute("src"), "/brooksong.mp3");
  });
});

describe("reduced motion", () => {
  // The home page's media pane started with the desktop asking for less motion, or not.
  function mediaPane(reduced, { canDraw = true } = {}) {
    window = pageWindow("/", HOME_BODY);
    window.matchMedia = (query) => ({ matches: reduced && query === "(prefers-reduced-motion: reduce)" });
    const doc = window.document;
    const log = { paused: 0, fetched: [], drawn: [] };
    const audio = doc.querySelector("audio");
    audio.pause = () => log.paused++;
    Object.defineProperty(audio, "error", { get: () => ({ code: 4 }) });
    globalThis.fetch = async (url) => {
      log.fetched.push(String(url));
      throw new TypeError("offline");
    };
    window.HTMLCanvasElement.prototype.getContext = () => (canDraw ? { drawImage: (img) => log.drawn.push(img) } : null);
    window.HTMLCanvasElement.prototype.toBlob = (callback) => callback(new Blob(["still"], { type: "image/png" }));
    const animation = doc.querySelector('img[src="/cherry.gif"]');
    Object.defineProperty(animation, "naturalWidth", { value: 540 });
    Object.defineProperty(animation, "naturalHeight", { value: 304 });
    const stop = startMediaPane(doc);
    animation.dispatchEvent(new window.Event("load"));
    return { audio, animation, log, stop };
  }

  test("asked for: the music does not start by itself, and the animation shows one still frame", async () => {
    const { audio, animation, log, stop } = mediaPane(true);
    await settle();
    assert.equal(audio.autoplay, false);
    assert.equal(log.paused, 1);
    assert.deepEqual(log.fetched, [], "no copy of the music is made to be played");
    assert.deepEqual(log.drawn, [animation]);
    assert.match(animation.getAttribute("src"), /^blob:/);
    stop();
  });

  test("the shell's start event brings held-back music in, once; playing music it leaves alone", async () => {
    for (const reduced of [true, false]) {
      const { audio, log, stop } = mediaPane(reduced);
      await settle();
      for (let i = 0; i < 2; i++) audio.ownerDocument.dispatchEvent(new window.Event(START_MUSIC_EVENT));
      await settle();
      assert.deepEqual(log.fetched, ["http://127.0.0.1:8080/brooksong.mp3"], `reduced motion: ${reduced}`);
      stop();
    }
  });

  test("asked for, where no frame can be drawn: the animation is hidden", () => {
    const { animation } = mediaPane(true, { canDraw: false });
    assert.equal(animation.style.visibility, "hidden");
  });

  test("not asked for: the music starts and the animation runs as before", async () => {
    const { audio, animation, log, stop } = mediaPane(false);
    await settle();
    assert.equal(audio.autoplay, true);
    assert.equal(log.paused, 0);
    assert.deepEqual(log.fetched, ["http://127.0.0.1:8080/brooksong.mp3"]);
    assert.deepEqual(log.drawn, []);
    assert.equal(animation.getAttribute("src"), "/cherry.gif");
    stop();
  });
});

describe("about page", () => {
  // The about page with its script started; /index.txt is answered by `answer`.
  function aboutPage(answer = () => new Response(HOME_PAYLOAD, { headers: { "Content-Type": "text/plain" } })) {
    window = pageWindow("/about", ABOUT_BODY);
    const fetched = [];
    window.fetch = async (url) => {
      fetched.push(String(url));
      return answer();
    };
    // The home page's model client must never reach a network.
    globalThis.fetch = async () => {
      throw new TypeError("offline");
    };
    const assigned = [];
    window.location.assign = (url) => assigned.push(String(url));
    startAboutPage(window.document);
    const link = window.document.querySelector("a");
    const click = (init = {}) => {
      const event = new window.MouseEvent("click", { bubbles: true, cancelable: true, button: 0, ...init });
      link.dispatchEvent(event);
      return event;
    };
    return { doc: window.document, link, fetched, assigned, click };
  }

  test("Home switches in place, and back shows the about page again", async () => {
    const { doc, link, fetched, click } = aboutPage();
    const aboutDiv = doc.body.firstElementChild;
    const historyLength = window.history.length;
    assert.ok(click().defaultPrevented);
    await settle();
    assert.deepEqual(fetched, ["/index.txt"]);
    assert.equal(window.location.pathname, "/");
    assert.equal(window.history.length, historyLength + 1);
    assert.equal(doc.title, "Tidewisp");
    assert.equal(doc.body.innerHTML, HOME_BODY);
    assert.equal(doc.body.className, "__className_aaf875");
    assert.equal(doc.activeElement, doc.getElementById("chatSubmit"), "the focus lands in the field");

    // The home page behaves as when loaded directly: a send adds a bubble and hides the heading.
    doc.getElementById("chatSubmit").value = "hello";
    doc.querySelector("form").dispatchEvent(new window.SubmitEvent("submit", { cancelable: true }));
    assert.equal(doc.querySelector(".flex-col-reverse").textContent, "hello");
    assert.equal(doc.querySelector("label > p").className, "hidden");

    window.dispatchEvent(new window.PopStateEvent("popstate", { state: { tidewispPage: "about" } }));
    assert.equal(doc.body.firstElementChild, aboutDiv);
    assert.equal(doc.body.innerHTML, ABOUT_BODY);
    await settle();
    assert.equal(doc.body.innerHTML, ABOUT_BODY, "a late reply must not bring the home page back");

    // Forward again: a fresh home page, conversation empty, payload not fetched twice.
    window.dispatchEvent(new window.PopStateEvent("popstate", { state: { tidewispPage: "home" } }));
    assert.equal(doc.body.innerHTML, HOME_BODY);
    assert.equal(doc.querySelector("label > p").className, "text-3xl");
    window.dispatchEvent(new window.PopStateEvent("popstate", { state: { tidewispPage: "about" } }));
    assert.equal(doc.body.firstElementChild, aboutDiv);

    // The kept about tree still switches.
    assert.ok(click().defaultPrevented);
    await settle();
    assert.equal(doc.body.innerHTML, HOME_BODY);
    assert.equal(fetched.length, 1);
    assert.ok(link);
  });

  test("modified clicks and other buttons keep the browser's default", async () => {
    const { doc, fetched, click } = aboutPage();
    for (const init of [{ ctrlKey: true }, { shiftKey: true }, { altKey: true }, { metaKey: true }, { button: 1 }, { button: 2 }]) {
      assert.equal(click(init).defaultPrevented, false, JSON.stringify(init));
    }
    await settle();
    assert.equal(fetched.length, 0);
    assert.equal(doc.body.innerHTML, ABOUT_BODY);
  });

  test("without the payload, an ordinary navigation home", async () => {
    const failures = [
      () => Promise.reject(new TypeError("Failed to fetch")),
      () => new Response("gone", { status: 404 }),
      () => new Response("<!DOCTYPE html><html><body>home</body></html>", { headers: { "Content-Type": "text/html" } }),
      () => new Response(JSON.stringify({ body: 42 }), { headers: { "Content-Type": "text/plain" } }),
    ];
    for (const answer of failures) {
      const { doc, assigned, click } = aboutPage(answer);
      assert.ok(click().defaultPrevented);
      await settle();
      assert.deepEqual(assigned, ["http://127.0.0.1:8080/"]);
      assert.equal(doc.body.innerHTML, ABOUT_BODY);
      await window.happyDOM.close();
    }
  });
});

test("a page script starts only as its document's own entry", () => {
  window = pageWindow("/", HOME_BODY + HOME_ENTRY_SCRIPT);
  const doc = window.document;
  assert.ok(isPageEntry("http://127.0.0.1:8080/_quarn/static/chunks/home.js", doc));
  // The app's own origins: the document's URL may differ in form, the path decides.
  assert.ok(isPageEntry("tidewisp://localhost/_quarn/static/chunks/home.js", doc));
  assert.equal(isPageEntry("http://127.0.0.1:8080/_quarn/static/chunks/about.js", doc), false);
  assert.equal(isPageEntry("http://127.0.0.1:8080/_quarn/static/chunks/home.js", undefined), false);
});
