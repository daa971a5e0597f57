// Unit tests of web/build.mjs: payload extraction, the plan of out/ from a
// partial web/ tree, and the incremental write that leaves nothing stale.
// Run with: node --test web/tests/build-unit.mjs

import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import test from 'node:test';
import { fileURLToPath } from 'node:url';

import { bodyPayload, moduleGraph, pagePayload, planOutput, stylesheetFonts, withModulePreloads, writeOutput } from '../build.mjs';

const webDir = path.dirname(path.dirname(fileURLToPath(import.meta.url)));

function tempDir(t) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tidewisp-build-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  return dir;
}

// A web/ tree with the real pages, stylesheet and fonts, and optional extras.
function fixtureWeb(t, extras = {}) {
  const dir = tempDir(t);
  for (const part of ['pages', 'styles', 'fonts']) {
    fs.cpSync(path.join(webDir, part), path.join(dir, part), { recursive: true });
  }
  for (const [key, content] of Object.entries(extras)) {
    fs.mkdirSync(path.dirname(path.join(dir, key)), { recursive: true });
    fs.writeFileSync(path.join(dir, key), content);
  }
  return dir;
}

test('bodyPayload: the body without its entry script, or a clear error', () => {
  const page = (body) => `<!DOCTYPE html><html><head></head><body class="x">${body}</body></html>`;
  const script = '<script type="module" src="/_quarn/static/chunks/home.js"></script>';
  assert.equal(bodyPayload(page(`\n<main>a</main>\n${script}\n`), 'home.js'), '<main>a</main>');
  assert.throws(() => bodyPayload(page('<main>a</main>'), 'home.js'), /does not end with/);
  assert.throws(() => bodyPayload(page(`${script}<main>a</main>`), 'home.js'), /does not end with/);
  assert.throws(() => bodyPayload(page(`<script>x</script>${script}`), 'home.js'), /more than one script/);
  assert.throws(() => bodyPayload('<p>no body</p>', 'home.js'), /no <body>/);
});

test('pagePayload: JSON of the title and the body, which no sniffer takes for a document', () => {
  const script = '<script type="module" src="/_quarn/static/chunks/about.js"></script>';
  const html = `<!DOCTYPE html><html><head><title>Tidewisp</title></head><body><div><h1>About</h1></div>${script}</body></html>`;
  const text = pagePayload(html, 'about.js');
  assert.deepEqual(JSON.parse(text), { title: 'Tidewisp', body: '<div><h1>About</h1></div>' });
  assert.ok(text.startsWith('{'));
  assert.throws(() => pagePayload(html.replace(/<title>.*<\/title>/, ''), 'about.js'), /no <title>/);
});

test('moduleGraph: every module an entry needs, once, breadth first; preload hints end the head', () => {
  const scripts = {
    'entry.js': 'import { a } from "./a.js";\nimport {\n  b,\n} from \'./b.js\';\nimport "./side.js";\nconst later = () => import("./lazy.js");',
    'a.js': 'export { c } from "./c.js";\nimport { b } from "./b.js";\n// import { x } from "./commented.js" is no import\n',
    'b.js': 'import { entry } from "./entry.js";\nimport { readFileSync } from "node:fs";',
    'c.js': 'export const c = 1;',
    'side.js': '',
  };
  const sourceOf = (name) => scripts[name] ?? null;
  assert.deepEqual(moduleGraph('entry.js', sourceOf), ['a.js', 'b.js', 'side.js', 'c.js']);
  assert.throws(() => moduleGraph('entry.js', (name) => (name === 'c.js' ? null : sourceOf(name))), /c\.js: imported but not in web\/scripts/);
  assert.equal(
    withModulePreloads('<html><head><title>T</title></head><body></body></html>', ['a.js']),
    '<html><head><title>T</title><link rel="modulepreload" href="/_quarn/static/chunks/a.js">\n</head><body></body></html>',
  );
});

test('stylesheetFonts: only files of the static media folder', () => {
  assert.deepEqual(stylesheetFonts('a{src:url(/_quarn/static/media/a.woff2)}b{src:url(/_quarn/static/media/b.woff2)}'), [
    'a.woff2',
    'b.woff2',
  ]);
  assert.throws(() => stylesheetFonts('a{background:url(/elsewhere.png)}'), /unexpected url/);
});

test('planOutput: takes what exists, names what is missing, ignores non-scripts', (t) => {
  const dir = fixtureWeb(t, {
    'media/icon.png': 'png',
    'scripts/home.js': 'export {}',
    'scripts/notes.txt': 'not a script',
  });
  const { files, missing } = planOutput(dir);
  assert.equal(files.get('icon.png').toString(), 'png');
  assert.ok(files.has('_quarn/static/chunks/home.js'));
  assert.ok(![...files.keys()].some((key) => key.endsWith('notes.txt')));
  assert.equal(files.size, 3 + 2 + 1 + 7 + 1 + 1);
  assert.deepEqual(missing.sort(), [
    'web/media/brooksong.mp3',
    'web/media/cherry.gif',
    'web/media/quarn.svg',
    'web/media/skelda.svg',
    'web/media/wrennapic-400.png',
    'web/media/wrennapic.png',
    'web/scripts/about.js',
  ]);
});

test('planOutput: a font the stylesheet names but web/fonts lacks fails the build', (t) => {
  const dir = fixtureWeb(t);
  fs.rmSync(path.join(dir, 'fonts', 'fd4db3eb5472fc27-s.woff2'));
  assert.throws(() => planOutput(dir), /fd4db3eb5472fc27-s\.woff2/);
});

test('writeOutput: writes only changes, removes stale files and folders', (t) => {
  const out = tempDir(t);
  const files = new Map([
    ['a.txt', Buffer.from('one')],
    ['deep/b.txt', Buffer.from('two')],
  ]);
  assert.equal(writeOutput(out, files), 2);
  assert.equal(writeOutput(out, files), 0);

  fs.mkdirSync(path.join(out, 'old/older'), { recursive: true });
  fs.writeFileSync(path.join(out, 'old/older/stale.js'), 'x');
  fs.writeFileSync(path.join(out, 'deep/b.txt'), 'edited by hand');
  files.set('a.txt', Buffer.from('changed'));
  assert.equal(writeOutput(out, files), 3);
  assert.equal(fs.readFileSync(path.join(out, 'a.txt'), 'utf8'), 'changed');
  assert.equal(fs.readFileSync(path.join(out, 'deep/b.txt'), 'utf8'), 'two');
  assert.ok(!fs.existsSync(path.join(out, 'old')));
});

test('the command: the stamp moves only when out/ changes; bad arguments fail clearly', (t) => {
  const out = tempDir(t);
  const stamp = path.join(tempDir(t), 'stamp');
  const build = (...args) =>
    spawnSync(process.execPath, [path.join(webDir, 'build.mjs'), '--out', out, '--stamp', stamp, ...args], {
      encoding: 'utf8',
    });
  const first = build();
  assert.equal(first.status, 0, first.stderr);
  assert.ok(fs.existsSync(stamp));
  fs.utimesSync(stamp, new Date(0), new Date(0));
  assert.equal(build().status, 0);
  assert.equal(fs.statSync(stamp).mtimeMs, 0, 'an unchanged out/ must not touch the stamp');

  const bad = build('--bogus');
  assert.equal(bad.status, 1);
  assert.match(bad.stderr, /unknown argument --bogus/);
});
