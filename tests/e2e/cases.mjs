// The end-to-end cases, written once and run in both engines: each suite file
// calls defineEngineSuite with its engine's launcher (engines.mjs).

import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, test } from 'node:test';
import { stopAll, FAKE_API_KEY } from './harness.mjs';
import { LONG_WORD, MARKUP_REPLY, startMockService } from './mock-service.mjs';

export const FALLBACK_REPLY = 'Sowwy, I made a oopsie woopsie :3';
export const PERSONA_INSTRUCTION = [
  'Your responses need to be 512 characters or less. Your name is Wrenna. ',
  '    You are friendly, fun, positive, and make light hearted conversations. ',
  '    You also love Salmon - not to eat, but a fascination with the species, and the color orange. ',
  '    You enjoy asking questions and using lots of emojis. ',
  '    You have peach colored hair and eyes and wear a orange colored salmon hoodie/dress.',
].join('\n');

const FIELD = '#chatSubmit';
const BUTTON = '#siteGrid form button[type="submit"]';
const BLUE = 'rgb(29, 78, 216)';
const GREEN = 'rgb(22, 163, 74)';
const WHITE = 'rgb(255, 255, 255)';

// The body the page must send for `prompt`, byte for byte: members in their
// fixed order, compact, strings escaped exactly as JSON.stringify does.
export function expectedBody(prompt) {
  return Buffer.from(
    JSON.stringify({
      generationConfig: {},
      safetySettings: [],
      systemInstruction: { role: 'system', parts: [{ text: PERSONA_INSTRUCTION }] },
      contents: [{ role: 'user', parts: [{ text: prompt }] }],
    }),
    'utf8',
  );
}

// What the page shows of the chat, newest bubble first: the bottom-most first, whatever their
// order in the document (which holds them oldest first, for screen readers).
function readChat() {
  const list = document.querySelector('#siteGrid .flex-col-reverse');
  const heading = document.querySelector('label[for="chatSubmit"] > p');
  const field = document.getElementById('chatSubmit');
  const box = (element) => {
    const r = element.getBoundingClientRect();
    return { left: r.left, right: r.right, top: r.top, bottom: r.bottom, width: r.width, height: r.height };
  };
  const bubbles = list
    ? [...list.children]
        .sort((a, b) => b.getBoundingClientRect().bottom - a.getBoundingClientRect().bottom)
        .map((bubble) => {
          const style = getComputedStyle(bubble);
          const paragraph = bubble.querySelector('p');
          return {
            text: paragraph ? paragraph.textContent : null,
            shownText: paragraph ? paragraph.innerText : null,
            markupElements: paragraph ? paragraph.querySelectorAll('*').length : null,
            poster: bubble.classList.contains('bg-blue-700') ? 'wrenna' : bubble.classList.contains('bg-green-600') ? 'user' : '?',
            background: style.backgroundColor,
            color: style.color,
            box: box(bubble),
            paragraphScroll: paragraph ? { scrollWidth: paragraph.scrollWidth, clientWidth: paragraph.clientWidth } : null,
          };
        })
    : null;
  return {
    bubbles,
    list: list ? box(list) : null,
    headingClass: heading ? heading.className : null,
    headingText: heading ? heading.textContent : null,
    headingShown: heading ? heading.getBoundingClientRect().height > 0 : null,
    field: field ? { value: field.value, placeholder: field.placeholder, focused: document.activeElement === field } : null,
  };
}

function bubbleCount() {
  const list = document.querySelector('#siteGrid .flex-col-reverse');
  return list ? list.children.length : -1;
}

// Layout of the two panes and the audio element.
function readLayout() {
  const grid = document.getElementById('siteGrid');
  const box = (element) => {
    const r = element.getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height };
  };
  const audio = document.querySelector('audio');
  return {
    viewport: { width: innerWidth, height: innerHeight },
    media: box(grid.children[0]),
    chat: box(grid.children[1]),
    pageScrolls: document.documentElement.scrollHeight > innerHeight || document.documentElement.scrollWidth > innerWidth,
    audios: document.querySelectorAll('audio').length,
    audioControls: audio ? audio.controls || audio.hasAttribute('controls') : null,
    audioBox: audio ? box(audio) : null,
  };
}

// Resolves once the page's pictures have settled (loaded or failed).
function picturesSettled() {
  return [...document.querySelectorAll('#siteGrid img')].every((img) => img.complete);
}

// Resolves once the loaded pictures are decoded and a frame has been drawn
// (they carry decoding="async", so "complete" alone may precede the paint).
async function picturesPainted() {
  await Promise.all([...document.querySelectorAll('#siteGrid img')].map((img) => img.decode().catch(() => {})));
  await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  return true;
}

async function musicSample(page) {
  return page.evaluate(() => {
    const audio = document.querySelector('audio');
    return audio && { paused: audio.paused, currentTime: audio.currentTime, src: audio.currentSrc, error: audio.error && audio.error.code };
  });
}

// Waits until the music has been playing for a moment and checks that it moves.
async function assertMusicPlaying(page, what) {
  const first = await page.waitFor(
    () => {
      const audio = document.querySelector('audio');
      return audio && !audio.paused && audio.currentTime > 0 && { currentTime: audio.currentTime };
    },
    { timeout: 15000, message: `${what}: music playing` },
  ).catch(async (error) => {
    throw new Error(`${error.message}; audio now: ${JSON.stringify(await musicSample(page))}${page.engineLog?.(/gst|media|audio/i) ?? ''}`);
  });
  await new Promise((resolve) => setTimeout(resolve, 700));
  const second = await musicSample(page);
  assert.equal(second.paused, false, `${what}: music paused`);
  assert.ok(second.currentTime > first.currentTime, `${what}: currentTime advances (${first.currentTime} -> ${second.currentTime})`);
  return first;
}

// `inApp`: the page runs in the app's own shell, whose start-up script also focuses the field.
export function defineEngineSuite(engineName, launch, { inApp = false } = {}) {
  describe(`end to end in ${engineName}`, { timeout: 600000 }, () => {
    let mock;
    let page;

    const chat = () => page.evaluate(readChat);
    const waitForBubbles = (count, timeout = 10000) =>
      page.waitFor(
        (sel, n) => {
          const list = document.querySelector(sel);
          return list && list.children.length >= n;
        },
        { timeout, message: `${count} bubbles` },
        '#siteGrid .flex-col-reverse',
        count,
      );
    const send = async (prompt, via = 'click') => {
      await page.type(FIELD, prompt);
      if (via === 'enter') await page.pressEnter(FIELD);
      else await page.click(BUTTON);
    };
    const openHome = async (pagePath = '/') => {
      await page.goto(pagePath);
      await page.waitFor(() => document.getElementById('chatSubmit') !== null, { message: 'chat field' });
    };

    before(async () => {
      mock = await startMockService();
      page = await launch({ mockUrl: mock.url, apiKey: FAKE_API_KEY });
    });

    after(async () => {
      await page?.close().catch(() => {});
      await mock?.close();
      await stopAll();
    });

    // A frozen app fails the case it froze in; the next case gets a fresh app.
    beforeEach(async () => {
      mock?.reset();
      if (page?.unresponsive) {
        console.error(`# ${engineName}: the app froze (${page.unresponsive}); starting it again`);
        await page.close().catch(() => {});
        page = await launch({ mockUrl: mock.url, apiKey: FAKE_API_KEY });
      }
    });

    test('the first screen: heading, empty field, no audio controls, media left of the chat', async () => {
      await openHome();
      assert.equal(await page.evaluate(() => document.title), 'Tidewisp');
      const state = await chat();
      assert.equal(state.headingText, 'Ask Wrenna!');
      assert.match(state.headingClass, /\btext-3xl\b/);
      assert.equal(state.headingShown, true);
      assert.deepEqual(state.field, { value: '', placeholder: 'Wrenna is waiting...', focused: inApp });
      assert.deepEqual(state.bubbles, []);

      const layout = await page.evaluate(readLayout);
      assert.deepEqual(layout.viewport, { width: 800, height: 600 });
      assert.deepEqual(layout.media, { left: 0, top: 0, width: 400, height: 600 });
      assert.deepEqual(layout.chat, { left: 400, top: 0, width: 400, height: 600 });
      assert.equal(layout.pageScrolls, false);
      assert.equal(layout.audios, 1);
      assert.equal(layout.audioControls, false);
      assert.equal(layout.audioBox.height, 0, 'the audio element takes no room');

      await page.waitFor(picturesSettled, { timeout: 15000, message: 'pictures loaded' });
      await page.evaluate(picturesPainted);
      await page.screenshot('home');
    });

    test('the panes stack below 768 pixels and stand side by side from 768', async () => {
      await openHome();
      try {
        await page.setViewport(767, 600);
        let layout = await page.evaluate(readLayout);
        assert.deepEqual(layout.media, { left: 0, top: 0, width: 767, height: 300 });
        assert.deepEqual(layout.chat, { left: 0, top: 300, width: 767, height: 300 });
        assert.equal(layout.pageScrolls, false);

        await page.setViewport(768, 600);
        layout = await page.evaluate(readLayout);
        assert.deepEqual(layout.media, { left: 0, top: 0, width: 384, height: 600 });
        assert.deepEqual(layout.chat, { left: 384, top: 0, width: 384, height: 600 });
      } finally {
        await page.setViewport(800, 600);
      }
    });

    test('the persona picture comes at 400 pixels where it is shown that small, whole beyond', async () => {
      await openHome();
      // [viewport width, height, file]: shown at min(width / 2, height) side by side, at
      // min(width, height / 2) stacked; the picture is picked again as the window grows (an
      // engine may keep the larger one when it shrinks again: Chromium does).
      const cases = [
        [800, 600, '/wrennapic-400.png'],
        [767, 800, '/wrennapic-400.png'],
        [767, 802, '/wrennapic.png'],
        [801, 600, '/wrennapic.png'],
        [1200, 900, '/wrennapic.png'],
      ];
      try {
        for (const [width, height, file] of cases) {
          await page.setViewport(width, height);
          const shown = await page.waitFor(
            (wanted) => {
              const img = document.querySelector('img[alt="Wrenna"]');
              return img.complete && new URL(img.currentSrc).pathname === wanted && img.naturalWidth;
            },
            { message: `${file} at ${width} x ${height}` },
            file,
          );
          assert.equal(shown, file === '/wrennapic.png' ? 1616 : 400);
        }
      } finally {
        await page.setViewport(800, 600);
      }
    });

    test('an empty field sends nothing and logs "Empty Prompt" once per attempt', async () => {
      await openHome();
      await page.clearConsole();
      await page.click(BUTTON);
      await page.click(BUTTON);
      await page.pressEnter(FIELD);
      await new Promise((resolve) => setTimeout(resolve, 300));
      const errors = await page.consoleErrors();
      assert.equal(errors.length, 3, `console errors: ${JSON.stringify(errors)}`);
      for (const error of errors) assert.match(error, /Empty Prompt/);
      const state = await chat();
      assert.deepEqual(state.bubbles, []);
      assert.match(state.headingClass, /\btext-3xl\b/);
      assert.equal(state.field.value, '');
      assert.equal(mock.calls().length, 0);
      assert.equal(await page.evaluate(() => location.pathname), '/', 'the form never navigates');
    });

    test('a prompt goes out with the button, exactly as typed, with the key in one header only', async () => {
      await openHome();
      await page.clearConsole();
      const prompt = 'Say "hi" to C:\\Wrenna 🐟 ünïcode / ok';
      await send(prompt);
      // The user's bubble and the emptied field come at once, before any reply.
      let state = await chat();
      assert.equal(state.bubbles.length >= 1, true, 'the user bubble is there at once');
      assert.deepEqual(
        { text: state.bubbles.at(-1).text, poster: state.bubbles.at(-1).poster },
        { text: prompt, poster: 'user' },
      );
      assert.equal(state.field.value, '');
      assert.match(state.headingClass, /\bhidden\b/);
      assert.equal(state.headingShown, false);

      await waitForBubbles(2);
      state = await chat();
      assert.deepEqual(
        state.bubbles.map((b) => [b.poster, b.text]),
        [
          ['wrenna', `Reply to: ${prompt}`],
          ['user', prompt],
        ],
      );

      const calls = mock.calls();
      assert.equal(calls.length, 1);
      const [call] = calls;
      assert.equal(call.path, '/v1beta/models/gemini-flash-latest:generateContent');
      assert.equal(call.search, '');
      assert.deepEqual(call.body, expectedBody(prompt), `body was ${call.body.toString('utf8')}`);
      assert.equal(call.headers['content-type'], 'application/json');
      assert.equal(call.headers['x-goog-api-client'], 'genai-js/0.14.1');
      assert.equal(call.headers['x-goog-api-key'], FAKE_API_KEY);
      assert.equal(call.headers.authorization, undefined);
      assert.equal(call.headers.cookie, undefined);

      // The page sets exactly three headers: the preflight names them all.
      const preflights = mock.preflights();
      assert.ok(preflights.length >= 1, 'the cross-origin call was preflighted');
      const requested = preflights[0].headers['access-control-request-headers'].split(',').map((h) => h.trim().toLowerCase());
      assert.deepEqual(requested.sort(), ['content-type', 'x-goog-api-client', 'x-goog-api-key']);

      // The key travels in x-goog-api-key and nowhere else.
      for (const request of mock.requests) {
        assert.ok(!request.url.includes(FAKE_API_KEY), 'key in a URL');
        assert.ok(!request.body.includes(FAKE_API_KEY), 'key in a body');
        for (const [name, value] of Object.entries(request.headers)) {
          if (name !== 'x-goog-api-key') assert.ok(!String(value).includes(FAKE_API_KEY), `key in header ${name}`);
        }
      }
      assert.deepEqual(await page.consoleErrors(), []);
    });

    test('Enter in the field sends like the button; a prompt of spaces is sent as it is', async () => {
      await openHome();
      await send('sent with enter', 'enter');
      await waitForBubbles(2);
      await send('   ', 'enter');
      await waitForBubbles(4);
      const state = await chat();
      assert.deepEqual(
        state.bubbles.map((b) => [b.poster, b.text]),
        [
          ['wrenna', 'Reply to:    '],
          ['user', '   '],
          ['wrenna', 'Reply to: sent with enter'],
          ['user', 'sent with enter'],
        ],
      );
      assert.deepEqual(
        mock.calls().map((c) => c.prompt),
        ['sent with enter', '   '],
      );
      assert.deepEqual(mock.calls()[1].body, expectedBody('   '));
    });

    test('bubbles: the persona on the left in blue, the user on the right in green; markup and long words stay inside', async () => {
      await openHome();
      await send('Hello Wrenna, what do you like?');
      await waitForBubbles(2);
      await send('#markup show me markup');
      await waitForBubbles(4);
      await page.evaluate(picturesPainted);
      await page.screenshot('home-conversation');
      await send('#long a long word please');
      await waitForBubbles(6);
      const state = await chat();
      const [longReply, longPrompt, markupReply, , firstReply, firstPrompt] = state.bubbles;

      for (const bubble of state.bubbles) {
        const expected = bubble.poster === 'wrenna' ? BLUE : GREEN;
        assert.equal(bubble.background, expected, `${bubble.poster} bubble colour`);
        assert.equal(bubble.color, WHITE);
      }
      assert.equal(firstPrompt.poster, 'user');
      assert.equal(firstReply.poster, 'wrenna');
      // Persona bubbles hang on the left edge of the list, the user's on the right.
      assert.ok(firstReply.box.left - state.list.left < 12, `persona bubble at the left: ${JSON.stringify(firstReply.box)}`);
      assert.ok(state.list.right - firstPrompt.box.right < 12, `user bubble at the right: ${JSON.stringify(firstPrompt.box)}`);
      assert.ok(firstPrompt.box.left > state.list.left + 50, 'a short user bubble does not fill the row');

      // Markup arrives as text: no element is made, the characters show literally,
      // and the line feed shows as a space.
      assert.equal(markupReply.text, MARKUP_REPLY);
      assert.equal(markupReply.markupElements, 0);
      assert.ok(!markupReply.shownText.includes('\n'), `line break shown as a space: ${JSON.stringify(markupReply.shownText)}`);
      assert.ok(markupReply.shownText.includes('<b>bold</b> &amp; <script>x()</script> **stars**'));

      // A 400-character word breaks inside its bubble: no wider than 65ch at
      // this width, inside the list, nothing cut off.
      assert.equal(longReply.text, LONG_WORD);
      assert.equal(longPrompt.text, '#long a long word please');
      assert.ok(longReply.box.right <= state.list.right + 0.5, `long bubble inside the list: ${JSON.stringify(longReply.box)}`);
      assert.ok(longReply.box.width < state.list.width, 'long bubble narrower than the list');
      assert.ok(longReply.paragraphScroll.scrollWidth <= longReply.paragraphScroll.clientWidth + 1, 'no hidden overflow');
      assert.ok(longReply.box.height > 80, `the word wraps onto several lines (${longReply.box.height}px high)`);
    });

    test('every failure of the service ends in the fallback reply; other answers give their text', async () => {
      await openHome();
      await page.clearConsole();
      const cases = [
        ['#safety a', FALLBACK_REPLY],
        ['#recitation b', FALLBACK_REPLY],
        ['#blocked c', FALLBACK_REPLY],
        ['#500 d', FALLBACK_REPLY],
        ['#400 e', FALLBACK_REPLY],
        ['#invalid f', FALLBACK_REPLY],
        ['#drop g', FALLBACK_REPLY],
        ['#parts h', 'Hi there'],
        ['#candidates i', 'first candidate'],
        ['#empty j', ''],
        ['#notext k', ''],
      ];
      for (const [prompt] of cases) await send(prompt);
      await waitForBubbles(cases.length * 2, 20000);
      const state = await chat();
      const users = state.bubbles.filter((b) => b.poster === 'user').map((b) => b.text).reverse();
      assert.deepEqual(users, cases.map(([prompt]) => prompt));
      const replies = state.bubbles.filter((b) => b.poster === 'wrenna').map((b) => b.text);
      assert.deepEqual(replies.sort(), cases.map(([, reply]) => reply).sort());
      // An empty reply still makes a (text-less) persona bubble.
      const empty = state.bubbles.find((b) => b.poster === 'wrenna' && b.text === '');
      assert.ok(empty.box.height > 0);
      assert.deepEqual(await page.consoleErrors(), []);
      const warnings = await page.consoleWarnings();
      assert.ok(
        warnings.some((w) => w.includes('This response had 3 candidates. Returning text from the first candidate only.')),
        `several-candidates warning: ${JSON.stringify(warnings)}`,
      );
    });

    test('two prompts answered in reverse order both land, replies in arrival order', async () => {
      await openHome();
      await send('#delay=1500 slow one');
      // The heading goes at the first send, before any reply.
      const first = await chat();
      assert.deepEqual(first.bubbles.map((b) => b.poster), ['user']);
      assert.match(first.headingClass, /\bhidden\b/);
      await send('fast one');
      const early = await chat();
      assert.deepEqual(
        early.bubbles.filter((b) => b.poster === 'user').map((b) => b.text),
        ['fast one', '#delay=1500 slow one'],
      );
      assert.ok(!early.bubbles.some((b) => b.text === 'Reply to: slow one'), 'the slow reply is still out');
      await waitForBubbles(4, 10000);
      const state = await chat();
      assert.deepEqual(
        state.bubbles.map((b) => [b.poster, b.text]),
        [
          ['wrenna', 'Reply to: slow one'],
          ['wrenna', 'Reply to: fast one'],
          ['user', 'fast one'],
          ['user', '#delay=1500 slow one'],
        ],
      );
    });

    test('reloading starts with an empty conversation', async () => {
      await openHome();
      await send('remember me');
      await waitForBubbles(2);
      await page.reload();
      await page.waitFor(() => document.getElementById('chatSubmit') !== null);
      const state = await chat();
      assert.deepEqual(state.bubbles, []);
      assert.match(state.headingClass, /\btext-3xl\b/);
      assert.equal(state.field.value, '');
    });

    test('the music plays and loops', async () => {
      await openHome();
      await assertMusicPlaying(page, 'home page');
      assert.deepEqual(
        await page.evaluate(() => {
          const audio = document.querySelector('audio');
          // The app plays its in-memory copy through a MediaSource where the engine takes MP3
          // that way; the blob: fallback fails now and then.
          const viaMediaSource = MediaSource.isTypeSupported('audio/mpeg');
          return { loop: audio.loop, autoplay: audio.autoplay, muted: audio.muted, controls: audio.controls, viaMediaSource };
        }),
        { loop: true, autoplay: true, muted: false, controls: false, viaMediaSource: true },
      );
    });

    test('"/about", then "Home" switches in place, and back shows the about page again', async () => {
      await page.goto('/about');
      const about = await page.evaluate(() => ({
        heading: document.querySelector('h1')?.textContent,
        link: document.querySelector('a')?.getAttribute('href'),
        linkText: document.querySelector('a')?.textContent,
        title: document.title,
        path: location.pathname,
      }));
      assert.deepEqual(about, { heading: 'About', link: '/', linkText: 'Home', title: 'Tidewisp', path: '/about' });
      await page.screenshot('about');

      await page.evaluate(() => {
        window.__e2eSameDocument = 'still here';
      });
      await page.click('a[href="/"]');
      await page.waitFor(() => document.getElementById('chatSubmit') !== null, { message: 'home page after Home' });
      assert.equal(await page.evaluate(() => window.__e2eSameDocument), 'still here', 'no new document was loaded');
      assert.equal(await page.evaluate(() => location.pathname), '/');
      const state = await chat();
      assert.deepEqual(state.bubbles, []);
      assert.equal(state.headingText, 'Ask Wrenna!');
      const started = await assertMusicPlaying(page, 'home page after the switch');
      assert.ok(started.currentTime < 5, `the music starts from the beginning (at ${started.currentTime} s)`);

      // The switched-in home page works like a loaded one.
      await send('after the switch');
      await waitForBubbles(2);
      assert.equal((await chat()).bubbles[0].text, 'Reply to: after the switch');

      await page.back();
      await page.waitFor(() => document.querySelector('h1')?.textContent === 'About', { message: 'about page after back' });
      assert.equal(await page.evaluate(() => location.pathname), '/about');
      assert.equal(await page.evaluate(() => document.querySelector('audio')), null, 'no music on the about page');
    });

    test('"/404" and "/404.html" show the not-found page; a missing path shows the home page', async () => {
      for (const pagePath of ['/404', '/404.html']) {
        await page.goto(pagePath);
        const notFound = await page.evaluate(() => ({
          title: document.title,
          code: document.querySelector('h1')?.textContent,
          text: document.querySelector('h2')?.textContent,
          colour: getComputedStyle(document.body).color,
          background: getComputedStyle(document.body).backgroundColor,
          chat: document.getElementById('chatSubmit') !== null,
        }));
        assert.deepEqual(
          notFound,
          {
            title: '404: This page could not be found.',
            code: '404',
            text: 'This page could not be found.',
            colour: 'rgb(0, 0, 0)',
            background: 'rgb(255, 255, 255)',
            chat: false,
          },
          pagePath,
        );
      }
      await page.screenshot('not-found');

      if (page.canEmulateColorScheme) {
        await page.setColorScheme('dark');
        const dark = await page.evaluate(() => ({
          colour: getComputedStyle(document.body).color,
          background: getComputedStyle(document.body).backgroundColor,
          line: getComputedStyle(document.querySelector('h1')).borderRightColor,
        }));
        assert.deepEqual(dark, { colour: 'rgb(255, 255, 255)', background: 'rgb(0, 0, 0)', line: 'rgba(255, 255, 255, 0.3)' });
        await page.screenshot('not-found-dark');
        await page.setColorScheme('light');
      }

      for (const pagePath of ['/no/such/page', '/missing.html']) {
        await openHome(pagePath);
        const state = await chat();
        assert.equal(state.headingText, 'Ask Wrenna!', pagePath);
        assert.deepEqual(state.bubbles, []);
      }
    });

    test('a picture that fails to load shows its alternative text', async () => {
      await openHome();
      await page.waitFor(picturesSettled, { timeout: 15000 });
      const style = () => document.querySelector('img[alt="Wrenna"]').getAttribute('style');
      assert.match(await page.evaluate(style), /color:\s*transparent/);
      // The page's own error handling, in the real engine: the picture's addresses
      // (the element's own and its picture's smaller rendering) start naming
      // something that is not a picture.
      await page.evaluate(() => {
        const img = document.querySelector('img[alt="Wrenna"]');
        for (const source of img.parentElement.querySelectorAll('source')) source.srcset = '/wrennapic-missing.png';
        img.src = '/wrennapic-missing.png';
      });
      await page.waitFor(() => !/color:\s*transparent/.test(document.querySelector('img[alt="Wrenna"]').getAttribute('style')), {
        message: 'alternative text shown',
      });
      assert.equal(await page.evaluate(() => document.querySelector('img[alt="Wrenna"]').naturalWidth), 0);
      assert.match(await page.evaluate(() => document.querySelector('img[alt="BG"]').getAttribute('style')), /color:\s*transparent/);

      if (page.canRoute) {
        // A picture that fails while the page is still loading.
        await page.failRequests('/wrennapic.png');
        await page.failRequests('/wrennapic-400.png');
        try {
          await openHome();
          await page.waitFor(
            () => {
              const img = document.querySelector('img[alt="Wrenna"]');
              return img.complete && !/color:\s*transparent/.test(img.getAttribute('style'));
            },
            { message: 'alternative text shown after a failed load' },
          );
          await page.screenshot('home-picture-missing');
        } finally {
          await page.stopFailingRequests();
        }
      }
    });

    test('under load: 200 prompts, random delays, a tenth failing', { timeout: 180000 }, async () => {
      await openHome();
      await page.clearConsole();
      const count = 200;
      let seed = 20261215;
      const random = () => {
        seed = (seed * 1103515245 + 12345) % 2147483648;
        return seed / 2147483648;
      };
      const failures = ['#500', '#400', '#invalid', '#drop', '#safety', '#blocked', '#recitation'];
      const failing = new Set();
      while (failing.size < count / 10) failing.add(Math.floor(random() * count));
      const prompts = [];
      const expectedReplies = [];
      for (let i = 0; i < count; i++) {
        const delay = Math.floor(random() * 501);
        if (failing.has(i)) {
          prompts.push(`#delay=${delay} ${failures[i % failures.length]} load ${i}`);
          expectedReplies.push(FALLBACK_REPLY);
        } else {
          prompts.push(`#delay=${delay} load ${i}`);
          expectedReplies.push(`Reply to: load ${i}`);
        }
      }

      // As fast as the form takes them: one prompt per turn of the event loop.
      await page.evaluate(async (list) => {
        const field = document.getElementById('chatSubmit');
        const button = field.form.querySelector('button[type="submit"]');
        for (const prompt of list) {
          field.value = prompt;
          field.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertText', data: prompt }));
          button.click();
          await new Promise((resolve) => setTimeout(resolve, 0));
        }
      }, prompts);
      await waitForBubbles(2 * count, 90000);
      await new Promise((resolve) => setTimeout(resolve, 1000));

      // As shown, newest (bottom-most) first.
      const bubbles = await page.evaluate(() =>
        [...document.querySelector('#siteGrid .flex-col-reverse').children]
          .sort((a, b) => b.getBoundingClientRect().bottom - a.getBoundingClientRect().bottom)
          .map((bubble) => ({
            text: bubble.querySelector('p').textContent,
            user: bubble.classList.contains('bg-green-600'),
            persona: bubble.classList.contains('bg-blue-700'),
          })),
      );
      assert.equal(bubbles.length, 2 * count);
      const users = bubbles.filter((b) => b.user).map((b) => b.text).reverse();
      assert.deepEqual(users, prompts, 'user bubbles in sending order');
      const replies = bubbles.filter((b) => b.persona).map((b) => b.text);
      assert.equal(replies.length, count);
      assert.deepEqual([...replies].sort(), [...expectedReplies].sort(), 'every reply once');
      assert.deepEqual(await page.consoleErrors(), []);

      // Still responsive: a new prompt shows its bubble while its reply is still out, then gets it.
      await send('#delay=10000 still there?');
      await page.waitFor(
        (n) => document.querySelector('#siteGrid .flex-col-reverse').children.length > n,
        { timeout: 10000, interval: 20, message: 'the next prompt shown' },
        2 * count,
      );
      const shown = await chat();
      assert.deepEqual(
        [shown.bubbles.length, shown.bubbles[0].poster, shown.bubbles[0].text],
        [2 * count + 1, 'user', '#delay=10000 still there?'],
        'the prompt shows before its reply',
      );
      await waitForBubbles(2 * count + 2, 30000);
      assert.equal((await chat()).bubbles[0].text, 'Reply to: still there?');
    });
  });
}
