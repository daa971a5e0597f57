// Checks the built front end in out/ against what the pages promise:
// the exact set of files (and that out/ is what web/ builds to now), the fonts
// (WOFF2, weight axis, and a cmap that is exactly Inter's characters inside the
// face's unicode-range), the stylesheet rule by rule, and the documents' heads,
// element trees, ids, classes and entry scripts. Media properties are checked by
// media.test.mjs.
//
//   node web/tests/check-out.mjs [OUT_DIR]
//
// Prints every finding and exits non-zero if there is any.

import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { Window } from 'happy-dom';

const testsDir = path.dirname(fileURLToPath(import.meta.url));
const webDir = path.dirname(testsDir);
const repoDir = path.dirname(webDir);
const outDir = path.resolve(process.argv[2] ?? path.join(repoDir, 'out'));
const interSource = path.join(repoDir, 'node_modules', 'inter-ui', 'Inter (web)', 'Inter-roman.var.woff2');

const STYLESHEET = '_quarn/static/css/997379c417ea2665.css';
const MEDIA_DIR = '_quarn/static/media';
const CHUNKS_DIR = '_quarn/static/chunks';

const FACES = [
  ['ec159349637c90ad-s.woff2', 'u+0460-052f,u+1c80-1c88,u+20b4,u+2de0-2dff,u+a640-a69f,u+fe2e-fe2f'],
  ['513657b02c5c193f-s.woff2', 'u+0301,u+0400-045f,u+0490-0491,u+04b0-04b1,u+2116'],
  ['fd4db3eb5472fc27-s.woff2', 'u+1f??'],
  ['51ed15f9841b9f9d-s.woff2', 'u+0370-0377,u+037a-037f,u+0384-038a,u+038c,u+038e-03a1,u+03a3-03ff'],
  [
    '05a31a2ca4975f99-s.woff2',
    'u+0102-0103,u+0110-0111,u+0128-0129,u+0168-0169,u+01a0-01a1,u+01af-01b0,u+0300-0301,u+0303-0304,u+0308-0309,u+0323,u+0329,u+1ea0-1ef9,u+20ab',
  ],
  [
    'd6b16ce4a6175f26-s.woff2',
    'u+0100-02af,u+0304,u+0308,u+0329,u+1e00-1e9f,u+1ef2-1eff,u+2020,u+20a0-20ab,u+20ad-20c0,u+2113,u+2c60-2c7f,u+a720-a7ff',
  ],
  [
    'c9a5bc6a7c948fb0-s.p.woff2',
    'u+00??,u+0131,u+0152-0153,u+02bb-02bc,u+02c6,u+02da,u+02dc,u+0304,u+0308,u+0329,u+2000-206f,u+2074,u+20ac,u+2122,u+2191,u+2193,u+2212,u+2215,u+feff,u+fffd',
  ],
];

const EXPECTED_KEYS = [
  'index.html',
  'about.html',
  '404.html',
  'index.txt',
  'about.txt',
  'icon.png',
  'cherry.gif',
  'wrennapic.png',
  'wrennapic-400.png',
  'brooksong.mp3',
  'quarn.svg',
  'skelda.svg',
  STYLESHEET,
  ...FACES.map(([file]) => `${MEDIA_DIR}/${file}`),
];
const ENTRY_SCRIPTS = ['home.js', 'about.js'];

// Base layer: selectors and declarations exactly as they must stand.
const BASE_LAYER = [
  ['*,:after,:before', 'box-sizing:border-box;border:0 solid #e5e7eb'],
  [
    ':host,html',
    'line-height:1.5;-webkit-text-size-adjust:100%;-moz-tab-size:4;tab-size:4;font-family:ui-sans-serif,system-ui,sans-serif,Apple Color Emoji,Segoe UI Emoji,Segoe UI Symbol,Noto Color Emoji;font-feature-settings:normal;font-variation-settings:normal;-webkit-tap-highlight-color:transparent',
  ],
  ['body', 'margin:0;line-height:inherit'],
  ['hr', 'height:0;color:inherit;border-top-width:1px'],
  ['abbr:where([title])', 'text-decoration:underline dotted'],
  ['h1,h2,h3,h4,h5,h6', 'font-size:inherit;font-weight:inherit'],
  ['a', 'color:inherit;text-decoration:inherit'],
  ['b,strong', 'font-weight:bolder'],
  [
    'code,kbd,pre,samp',
    'font-family:ui-monospace,SFMono-Regular,Menlo,Monaco,Consolas,Liberation Mono,Courier New,monospace;font-feature-settings:normal;font-variation-settings:normal;font-size:1em',
  ],
  ['small', 'font-size:80%'],
  ['sub,sup', 'font-size:75%;line-height:0;position:relative;vertical-align:baseline'],
  ['sub', 'bottom:-.25em'],
  ['sup', 'top:-.5em'],
  ['table', 'text-indent:0;border-color:inherit;border-collapse:collapse'],
  [
    'button,input,optgroup,select,textarea',
    'font-family:inherit;font-feature-settings:inherit;font-variation-settings:inherit;font-size:100%;font-weight:inherit;line-height:inherit;letter-spacing:inherit;color:inherit;margin:0;padding:0',
  ],
  ['button,select', 'text-transform:none'],
  [
    'button,input:where([type=button]),input:where([type=reset]),input:where([type=submit])',
    '-webkit-appearance:button;background-color:transparent;background-image:none',
  ],
  [':-moz-focusring', 'outline:auto'],
  [':-moz-ui-invalid', 'box-shadow:none'],
  ['progress', 'vertical-align:baseline'],
  ['::-webkit-inner-spin-button,::-webkit-outer-spin-button', 'height:auto'],
  ['[type=search]', '-webkit-appearance:textfield;outline-offset:-2px'],
  ['::-webkit-search-decoration', '-webkit-appearance:none'],
  ['::-webkit-file-upload-button', '-webkit-appearance:button;font:inherit'],
  ['summary', 'display:list-item'],
  ['blockquote,dd,dl,figure,h1,h2,h3,h4,h5,h6,hr,p,pre', 'margin:0'],
  ['fieldset', 'margin:0'],
  ['fieldset,legend', 'padding:0'],
  ['menu,ol,ul', 'list-style:none;margin:0;padding:0'],
  ['dialog', 'padding:0'],
  ['textarea', 'resize:vertical'],
  ['input::placeholder,textarea::placeholder', 'opacity:1;color:#9ca3af'],
  ['[role=button],button', 'cursor:pointer'],
  [':disabled', 'cursor:default'],
  ['audio,canvas,embed,iframe,img,object,svg,video', 'display:block;vertical-align:middle'],
  ['img,video', 'max-width:100%;height:auto'],
  ['[hidden]', 'display:none'],
];

// Utility classes in stylesheet order: [class names sharing the rule, declarations, selector suffix].
const UTILITIES = [
  [['relative'], 'position: relative'],
  [['m-2'], 'margin: 0.5rem'],
  [['m-auto'], 'margin: auto'],
  [['mx-auto'], 'margin-left: auto; margin-right: auto'],
  [['mb-2'], 'margin-bottom: 0.5rem'],
  [['mt-auto'], 'margin-top: auto'],
  [['inline'], 'display: inline'],
  [['flex'], 'display: flex'],
  [['inline-flex'], 'display: inline-flex'],
  [['grid'], 'display: grid'],
  [['contents'], 'display: contents'],
  [['hidden'], 'display: none'],
  [['size-full'], 'width: 100%; height: 100%'],
  [['h-screen'], 'height: 100vh'],
  [['max-h-min'], 'max-height: min-content'],
  [['w-1/6'], 'width: 16.666667%'],
  [['w-5/6'], 'width: 83.333333%'],
  [['w-full'], 'width: 100%'],
  [['max-w-80'], 'max-width: 20rem'],
  [['flex-grow', 'grow'], 'flex-grow: 1'],
  [['appearance-none'], 'appearance: none'],
  [['grid-cols-1'], 'grid-template-columns: repeat(1, minmax(0, 1fr))'],
  [['grid-rows-2'], 'grid-template-rows: repeat(2, minmax(0, 1fr))'],
  [['flex-col'], 'flex-direction: column'],
  [['flex-col-reverse'], 'flex-direction: column-reverse'],
  [['items-center'], 'align-items: center'],
  [['justify-end'], 'justify-content: flex-end'],
  [['justify-center'], 'justify-content: center'],
  [['self-start'], 'align-self: flex-start'],
  [['self-end'], 'align-self: flex-end'],
  [['overflow-auto'], 'overflow: auto'],
  [['overflow-hidden'], 'overflow: hidden'],
  [['scroll-smooth'], 'scroll-behavior: smooth'],
  // word-break lets an unbroken word wrap at the pane's edge when 65ch is wider than the pane.
  [['break-words'], 'overflow-wrap: break-word; word-break: break-word'],
  [['rounded'], 'border-radius: 0.25rem'],
  [['rounded-md'], 'border-radius: 0.375rem'],
  [['border'], 'border-width: 1px'],
  [['border-2'], 'border-width: 2px'],
  [['border-black'], 'border-color: #000000'],
  [['border-green-600'], 'border-color: #16a34a'],
  [['bg-blue-700'], 'background-color: #1d4ed8'],
  [['bg-gray-800'], 'background-color: #1f2937'],
  [['bg-green-500'], 'background-color: #22c55e'],
  [['bg-green-600'], 'background-color: #16a34a'],
  [['bg-slate-700'], 'background-color: #334155'],
  [['bg-transparent'], 'background-color: transparent'],
  [['bg-zinc-100'], 'background-color: #f4f4f5'],
  [['object-contain'], 'object-fit: contain'],
  [['object-bottom'], 'object-position: bottom'],
  [['p-4'], 'padding: 1rem'],
  [['px-3'], 'padding-left: 0.75rem; padding-right: 0.75rem'],
  [['py-2'], 'padding-top: 0.5rem; padding-bottom: 0.5rem'],
  [['text-3xl'], 'font-size: 1.875rem; line-height: 2.25rem'],
  [['leading-tight'], 'line-height: 1.25'],
  [['text-gray-700'], 'color: #374151'],
  [['text-white'], 'color: #ffffff'],
  [['shadow'], 'box-shadow: 0 1px 3px 0 rgba(0,0,0,0.1), 0 1px 2px -1px rgba(0,0,0,0.1)'],
  [['placeholder:text-stone-500'], 'color: #78716c', '::placeholder'],
  [['focus:outline-none'], 'outline: 2px solid transparent; outline-offset: 2px', ':focus'],
];
const MD_UTILITIES = [
  [['md:mt-0'], 'margin-top: 0'],
  [['md:max-w-prose'], 'max-width: 65ch'],
  [['md:grid-cols-2'], 'grid-template-columns: repeat(2, minmax(0, 1fr))'],
  [['md:grid-rows-1'], 'grid-template-rows: repeat(1, minmax(0, 1fr))'],
];
// Added for assistive technology and the desktop's wishes, after the md: block: a focus ring on
// the conversation only when the keyboard put it there, no smooth scrolling under reduced
// motion, and colours that meet WCAG AA when more contrast is asked for.
const ACCESSIBILITY_RULES = [
  { prelude: '[role=log]:focus', body: 'outline: none' },
  { prelude: '[role=log]:focus-visible', body: 'outline: 2px solid #ffffff; outline-offset: -2px' },
  { prelude: '@media (prefers-reduced-motion:reduce)', rules: [{ prelude: '.scroll-smooth', body: 'scroll-behavior: auto' }] },
  {
    prelude: '@media (prefers-contrast:more)',
    rules: [
      { prelude: '.bg-green-500,.bg-green-600', body: 'background-color: #15803d' },
      { prelude: '.border-green-600', body: 'border-color: #e5e7eb' },
      { prelude: '.border-black', body: 'border-width: 2px; border-color: #e5e7eb' },
      { prelude: '.placeholder\\:text-stone-500::placeholder', body: 'color: #d6d3d1' },
    ],
  },
];

const findings = [];
const fail = (message) => findings.push(message);

// ---------- helpers

function readOut(key) {
  return fs.readFileSync(path.join(outDir, ...key.split('/')));
}

function listFiles(dir, prefix = '') {
  if (!fs.existsSync(dir)) return [];
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const key = prefix ? `${prefix}/${entry.name}` : entry.name;
    return entry.isDirectory() ? listFiles(path.join(dir, entry.name), key) : [key];
  });
}

const classSelector = (name) => `.${name.replace(/[/:]/g, (c) => `\\${c}`)}`;

function hexColor(r, g, b) {
  return `#${[r, g, b].map((n) => Number(n).toString(16).padStart(2, '0')).join('')}`;
}

// One spelling for equal declarations: no optional blanks, no leading zeros,
// opaque colours as six-digit hex.
function normalizeValue(value) {
  return value
    .trim()
    .replace(/\s+/g, ' ')
    .replace(/\s*([,()/])\s*/g, '$1')
    .replace(/(^|[ ,(-])0\.(\d)/g, '$1.$2')
    .replace(/rgb\((\d+)[ ,](\d+)[ ,](\d+)\)/g, (_, r, g, b) => hexColor(r, g, b))
    .replace(/#([0-9a-f])([0-9a-f])([0-9a-f])\b/gi, '#$1$1$2$2$3$3')
    .toLowerCase();
}

function normalizeDeclarations(text) {
  return text
    .split(';')
    .map((part) => part.trim())
    .filter(Boolean)
    .map((part) => {
      const colon = part.indexOf(':');
      return `${part.slice(0, colon).trim().toLowerCase()}:${normalizeValue(part.slice(colon + 1))}`;
    })
    .join(';');
}

// Top-level rules of a minified stylesheet: {at, prelude, body} with nested rules for @media.
function parseStylesheet(css) {
  const text = css.replace(/\/\*[\s\S]*?\*\//g, '');
  const rules = [];
  let i = 0;
  const skipBlank = () => {
    while (i < text.length && /\s/.test(text[i])) i += 1;
  };
  const parseBlock = (end) => {
    const list = [];
    for (skipBlank(); i < end; skipBlank()) {
      const open = text.indexOf('{', i);
      if (open < 0 || open >= end) throw new Error(`stylesheet: stray text "${text.slice(i, i + 40)}"`);
      const prelude = text.slice(i, open).trim();
      if (prelude.startsWith('@media')) {
        let depth = 1;
        let close = open + 1;
        for (; close < end && depth > 0; close += 1) {
          if (text[close] === '{') depth += 1;
          if (text[close] === '}') depth -= 1;
        }
        i = open + 1;
        const inner = parseBlock(close - 1);
        list.push({ prelude, rules: inner });
        i = close;
      } else {
        const close = text.indexOf('}', open);
        if (close < 0 || close > end) throw new Error(`stylesheet: unclosed rule ${prelude}`);
        list.push({ prelude, body: text.slice(open + 1, close) });
        i = close + 1;
      }
    }
    return list;
  };
  rules.push(...parseBlock(text.length));
  return rules;
}

function parseRanges(text) {
  const points = new Set();
  for (const raw of text.split(',')) {
    const item = raw.trim().toLowerCase();
    if (!item.startsWith('u+')) throw new Error(`bad unicode range ${item}`);
    const body = item.slice(2);
    let [low, high] = body.includes('?')
      ? [body.replaceAll('?', '0'), body.replaceAll('?', 'f')]
      : body.split('-').concat(body.includes('-') ? [] : [body]);
    low = parseInt(low, 16);
    high = parseInt(high, 16);
    for (let point = low; point <= high; point += 1) points.add(point);
  }
  return points;
}

// ---------- files

function checkFileSet() {
  const scriptDir = path.join(webDir, 'scripts');
  const scripts = fs.existsSync(scriptDir) ? fs.readdirSync(scriptDir).filter((name) => name.endsWith('.js')) : [];
  for (const entry of ENTRY_SCRIPTS) {
    if (!scripts.includes(entry)) fail(`web/scripts/${entry} does not exist`);
  }
  const expected = new Set([...EXPECTED_KEYS, ...scripts.map((name) => `${CHUNKS_DIR}/${name}`)]);
  const present = new Set(listFiles(outDir));
  for (const key of expected) if (!present.has(key)) fail(`out/${key} is missing`);
  for (const key of present) if (!expected.has(key)) fail(`out/${key} should not be there`);
}

// out/ must be exactly what the current sources build to (nothing stale).
function checkFresh() {
  const fresh = fs.mkdtempSync(path.join(os.tmpdir(), 'tidewisp-out-'));
  try {
    const build = spawnSync(process.execPath, [path.join(webDir, 'build.mjs'), '--out', fresh], { encoding: 'utf8' });
    if (build.status !== 0) return fail(`web/build.mjs failed: ${build.stderr.trim()}`);
    for (const key of listFiles(fresh)) {
      const target = path.join(outDir, ...key.split('/'));
      if (fs.existsSync(target) && !fs.readFileSync(target).equals(fs.readFileSync(path.join(fresh, key)))) {
        fail(`out/${key} is stale: it differs from what web/ builds to now`);
      }
    }
  } finally {
    fs.rmSync(fresh, { recursive: true, force: true });
  }
}

// ---------- fonts

function findPythonWithFontTools() {
  for (const python of ['python3', '/usr/bin/python3']) {
    const probe = spawnSync(python, ['-c', 'import fontTools, brotli'], { stdio: 'ignore' });
    if (probe.status === 0) return python;
  }
  return null;
}

function checkFonts() {
  const files = FACES.map(([file]) => path.join(outDir, MEDIA_DIR, file)).filter((file) => fs.existsSync(file));
  for (const file of files) {
    if (fs.readFileSync(file).subarray(0, 4).toString('latin1') !== 'wOF2') {
      fail(`${path.basename(file)}: no WOFF2 signature`);
    }
  }
  const python = findPythonWithFontTools();
  if (!python) return fail('fonts: no python3 with fontTools and brotli to read the cmaps');
  const facts = JSON.parse(
    execFileSync(python, [path.join(testsDir, 'font_facts.py'), interSource, ...files], {
      encoding: 'utf8',
      maxBuffer: 64 << 20,
    }),
  );
  const source = facts[interSource];
  if (source.error) return fail(`Inter source: ${source.error}`);
  const sourcePoints = new Set(source.cmap);
  for (const [file, range] of FACES) {
    const fact = facts[path.join(outDir, MEDIA_DIR, file)];
    if (!fact) continue;
    if (fact.error) {
      fail(`${file}: unreadable: ${fact.error}`);
      continue;
    }
    if (fact.flavor !== 'woff2') fail(`${file}: flavor ${fact.flavor}, not woff2`);
    const weight = fact.axes.find(([tag]) => tag === 'wght');
    if (!weight || weight[1] !== 100 || weight[3] !== 900) {
      fail(`${file}: needs the weight axis 100 to 900, has ${JSON.stringify(fact.axes)}`);
    }
    const wanted = [...parseRanges(range)].filter((point) => sourcePoints.has(point)).sort((a, b) => a - b);
    const got = fact.cmap;
    const hex = (list) => list.map((point) => `U+${point.toString(16).toUpperCase().padStart(4, '0')}`);
    const extra = got.filter((point) => !wanted.includes(point));
    const lacking = wanted.filter((point) => !got.includes(point));
    if (extra.length) fail(`${file}: characters outside its range: ${hex(extra).slice(0, 10).join(' ')}`);
    if (lacking.length) fail(`${file}: lacks Inter characters of its range: ${hex(lacking).slice(0, 10).join(' ')}`);
    if (wanted.length === 0) fail(`${file}: its range holds no Inter character`);
  }
}

// ---------- stylesheet

function checkStylesheet() {
  let rules;
  try {
    rules = parseStylesheet(readOut(STYLESHEET).toString('utf8'));
  } catch (error) {
    return fail(`stylesheet: ${error.message}`);
  }
  const expected = [];
  for (const [file, range] of FACES) {
    expected.push({
      prelude: '@font-face',
      body: `font-family:__Inter_aaf875;font-style:normal;font-weight:100 900;font-display:swap;src:url(/${MEDIA_DIR}/${file}) format("woff2");unicode-range:${range}`,
      unordered: true,
    });
  }
  expected.push({
    prelude: '@font-face',
    body: 'font-family:__Inter_Fallback_aaf875;src:local("Arial");ascent-override:90.49%;descent-override:22.56%;line-gap-override:0.00%;size-adjust:107.06%',
    unordered: true,
  });
  expected.push({ prelude: '.__className_aaf875', body: 'font-family:__Inter_aaf875,__Inter_Fallback_aaf875;font-style:normal' });
  for (const [prelude, body] of BASE_LAYER) expected.push({ prelude, body, exact: true });
  const utilityRule = ([names, body, suffix = '']) => ({
    prelude: names.map((name) => classSelector(name) + suffix).join(','),
    body,
  });
  expected.push(...UTILITIES.map(utilityRule));
  expected.push({ prelude: '@media (min-width:768px)', rules: MD_UTILITIES.map(utilityRule) });
  expected.push(...ACCESSIBILITY_RULES);

  const compare = (got, want, where) => {
    if (!got) return fail(`stylesheet: ${where}: missing "${want.prelude}{${want.body ?? '...'}}"`);
    if (got.prelude !== want.prelude) {
      return fail(`stylesheet: ${where}: "${got.prelude}" where "${want.prelude}" belongs`);
    }
    if (want.rules) {
      if (!got.rules) return fail(`stylesheet: ${where}: "${want.prelude}" is not a block`);
      want.rules.forEach((rule, k) => compare(got.rules[k], rule, `${where}, rule ${k + 1}`));
      got.rules.slice(want.rules.length).forEach((rule) => fail(`stylesheet: ${where}: extra rule "${rule.prelude}"`));
      return;
    }
    let [have, need] = [got.body ?? '', want.body];
    if (want.exact) [have, need] = [have.replace(/;$/, ''), need];
    else [have, need] = [normalizeDeclarations(have), normalizeDeclarations(need)];
    if (want.unordered) [have, need] = [have.split(';').sort().join(';'), need.split(';').sort().join(';')];
    if (have !== need) fail(`stylesheet: ${where} "${want.prelude}": has {${got.body}}, wants {${want.body}}`);
  };
  expected.forEach((rule, k) => compare(rules[k], rule, `rule ${k + 1}`));
  rules.slice(expected.length).forEach((rule) => fail(`stylesheet: extra rule "${rule.prelude}" at the end`));
}

// ---------- documents

const HEAD_COMMON_START = [
  ['meta', { charset: 'utf-8' }],
  ['meta', { name: 'viewport', content: 'width=device-width, initial-scale=1' }],
];
const STYLESHEET_LINK = ['link', { rel: 'stylesheet', href: `/${STYLESHEET}` }];
const DESCRIPTION = ['meta', { name: 'description', content: 'Converse with the cutting-edge Brookfold model: Wrenna' }];
const ICON_LINK = ['link', { rel: 'icon', href: '/icon.png?882b0f357342ff94', type: 'image/png', sizes: '144x144' }];
const title = (text) => ['title', {}, text];

// Windows where the persona is shown 400 pixels wide or less (the panes side by side from 768
// pixels, each as tall as the window; stacked below, each half as tall), and the rest.
const PERSONA_SMALL_WINDOW =
  '(min-width: 768px) and (max-width: 800px), (min-width: 768px) and (max-height: 400px), (max-width: 400px), (max-width: 767.98px) and (max-height: 800px)';
const PERSONA_LARGE_WINDOW =
  '(min-width: 800.02px) and (min-height: 400.02px), (min-width: 400.02px) and (max-width: 767.98px) and (min-height: 800.02px)';
const PERSONA_SMALL_SET = '/wrennapic-400.png 1x, /wrennapic.png 2x';

const HEADS = {
  'index.html': [
    ...HEAD_COMMON_START,
    [
      'link',
      {
        rel: 'preload',
        as: 'image',
        href: '/wrennapic-400.png',
        imagesrcset: PERSONA_SMALL_SET,
        media: PERSONA_SMALL_WINDOW,
        fetchpriority: 'high',
      },
    ],
    ['link', { rel: 'preload', as: 'image', href: '/wrennapic.png', media: PERSONA_LARGE_WINDOW, fetchpriority: 'high' }],
    STYLESHEET_LINK,
    title('Tidewisp'),
    DESCRIPTION,
    ICON_LINK,
  ],
  'about.html': [...HEAD_COMMON_START, STYLESHEET_LINK, title('Tidewisp'), DESCRIPTION, ICON_LINK],
  '404.html': [...HEAD_COMMON_START, STYLESHEET_LINK, title('404: This page could not be found.'), DESCRIPTION],
};

// Expected element: [tag, attributes, ...children]; a string child is the element's whole text.
const el = (tag, attributes = {}, ...children) => [tag, attributes, ...children];
const PICTURE_STYLE = 'position:absolute;height:100%;width:100%;left:0;top:0;right:0;bottom:0;color:transparent';

const BODIES = {
  'index.html': [
    el(
      'main',
      { id: 'siteGrid', class: 'grid grid-cols-1 grid-rows-2 md:grid-cols-2 md:grid-rows-1 h-screen' },
      el(
        'div',
        { class: 'justify-center' },
        el(
          'div',
          { class: 'flex size-full max-h-min items-center justify-center' },
          el(
            'div',
            { class: 'flex flex-grow size-full relative' },
            el('img', { alt: 'BG', loading: 'lazy', decoding: 'async', src: '/cherry.gif', style: PICTURE_STYLE }),
            el(
              'picture',
              {},
              el('source', { media: PERSONA_SMALL_WINDOW, srcset: PERSONA_SMALL_SET }),
              el('img', {
                alt: 'Wrenna',
                fetchpriority: 'high',
                decoding: 'async',
                class: 'object-contain object-bottom m-auto',
                src: '/wrennapic.png',
                style: PICTURE_STYLE,
              }),
            ),
            el('audio', { autoplay: '', loop: '', src: '/brooksong.mp3', class: 'mx-auto mt-auto md:mt-0' }),
          ),
        ),
      ),
      el(
        'div',
        { class: 'bg-zinc-100' },
        el(
          'div',
          { class: 'flex flex-col size-full justify-end bg-gray-800' },
          el('div', { class: 'flex flex-col-reverse overflow-auto scroll-smooth', role: 'log', 'aria-label': 'Conversation' }),
          el(
            'div',
            { class: 'flex items-center justify-center' },
            el(
              'form',
              { class: 'w-5/6 text-white mb-2' },
              el('label', { class: 'flex grow justify-center', for: 'chatSubmit' }, el('p', { class: 'text-3xl' }, 'Ask Wrenna!')),
              el(
                'div',
                { class: 'bg-slate-700 border-black rounded shadow py-2 px-3' },
                el('input', {
                  id: 'chatSubmit',
                  type: 'text',
                  placeholder: 'Wrenna is waiting...',
                  autocomplete: 'off',
                  'aria-label': 'Ask Wrenna',
                  class: 'appearance-none bg-transparent w-5/6 focus:outline-none leading-tight placeholder:text-stone-500',
                }),
                el('button', { type: 'submit', class: 'w-1/6 border-2 bg-green-500 border-green-600' }, 'Go!'),
              ),
            ),
          ),
        ),
      ),
    ),
    el('script', { type: 'module', src: `/${CHUNKS_DIR}/home.js` }),
  ],
  'about.html': [
    el('div', {}, el('h1', {}, 'About'), el('a', { href: '/' }, 'Home')),
    el('script', { type: 'module', src: `/${CHUNKS_DIR}/about.js` }),
  ],
  '404.html': [
    el(
      'div',
      {
        style:
          'font-family:system-ui,"Segoe UI",Roboto,Helvetica,Arial,sans-serif,"Apple Color Emoji","Segoe UI Emoji";height:100vh;text-align:center;display:flex;flex-direction:column;align-items:center;justify-content:center',
      },
      el(
        'div',
        {},
        el(
          'style',
          {},
          'body{color:#000;background:#fff;margin:0}.error-h1{border-right:1px solid rgba(0,0,0,.3)}@media (prefers-color-scheme:dark){body{color:#fff;background:#000}.error-h1{border-right:1px solid rgba(255,255,255,.3)}}',
        ),
        el(
          'h1',
          {
            class: 'error-h1',
            style:
              'display:inline-block;margin:0 20px 0 0;padding:0 23px 0 0;font-size:24px;font-weight:500;vertical-align:top;line-height:49px',
          },
          '404',
        ),
        el(
          'div',
          { style: 'display:inline-block' },
          el('h2', { style: 'font-size:14px;font-weight:400;line-height:49px;margin:0' }, 'This page could not be found.'),
        ),
      ),
    ),
  ],
};

const sortedClasses = (value) => value.split(/\s+/).filter(Boolean).sort().join(' ');

function attributesOf(element) {
  const result = {};
  for (const attribute of element.attributes) {
    result[attribute.name] = attribute.name === 'class' ? sortedClasses(attribute.value) : attribute.value;
  }
  return result;
}

function compareElement(node, [tag, attributes, ...children], where) {
  const here = `${where} > ${tag}`;
  if (!node) return fail(`${here}: missing`);
  if (node.localName !== tag) return fail(`${where}: <${node.localName}> where <${tag}> belongs`);
  const want = { ...attributes };
  if (want.class !== undefined) want.class = sortedClasses(want.class);
  const have = attributesOf(node);
  if (JSON.stringify(Object.entries(have).sort()) !== JSON.stringify(Object.entries(want).sort())) {
    fail(`${here}: attributes ${JSON.stringify(have)}, want ${JSON.stringify(want)}`);
  }
  if (children.length === 1 && typeof children[0] === 'string') {
    if (node.children.length || node.textContent !== children[0]) {
      fail(`${here}: content ${JSON.stringify(node.innerHTML)}, want the text ${JSON.stringify(children[0])}`);
    }
    return;
  }
  const elements = [...node.children];
  children.forEach((child, k) => compareElement(elements[k], child, here));
  elements.slice(children.length).forEach((extra) => fail(`${here}: unexpected <${extra.localName}>`));
  const text = [...node.childNodes].filter((child) => child.nodeType === 3 && child.textContent.trim());
  if (text.length) fail(`${here}: unexpected text ${JSON.stringify(text[0].textContent.trim())}`);
}

function parseDocument(window, html) {
  return new window.DOMParser().parseFromString(html, 'text/html');
}

const PAGE_ENTRIES = { 'index.html': 'home.js', 'about.html': 'about.js', '404.html': null };

// The modules `entry` imports from its folder, directly or not (the entry itself left out).
function importedModules(entry) {
  const found = new Set();
  const visit = (module) => {
    for (const [, name] of readOut(`${CHUNKS_DIR}/${module}`).toString('utf8').matchAll(/from\s+"\.\/([\w.-]+\.js)"/g)) {
      if (name !== entry && !found.has(name)) {
        found.add(name);
        visit(name);
      }
    }
  };
  visit(entry);
  return found;
}

function checkDocument(window, name) {
  const html = readOut(name).toString('utf8');
  if (!/^<!DOCTYPE html>/i.test(html)) fail(`${name}: does not start with <!DOCTYPE html>`);
  const doc = parseDocument(window, html);
  if (doc.documentElement.getAttribute('lang') !== 'en') fail(`${name}: lang is not "en"`);

  const head = [...doc.head.children];
  HEADS[name].forEach((want, k) => compareElement(head[k], want, `${name} head`));
  const hints = new Set(head.slice(HEADS[name].length).map((extra) => {
    if (extra.localName !== 'link' || extra.getAttribute('rel') !== 'modulepreload') fail(`${name} head: unexpected ${extra.outerHTML}`);
    return extra.getAttribute('href');
  }));
  // Every module the entry needs is hinted, so that all come in one round; nothing else is.
  const entry = PAGE_ENTRIES[name];
  const wanted = entry ? [...importedModules(entry)].map((module) => `/${CHUNKS_DIR}/${module}`) : [];
  if (JSON.stringify([...hints].sort()) !== JSON.stringify(wanted.sort())) {
    fail(`${name} head: modulepreload hints ${JSON.stringify([...hints])}, want ${JSON.stringify(wanted)}`);
  }

  if (doc.body.getAttribute('class') !== '__className_aaf875') fail(`${name}: body class is not __className_aaf875`);
  const body = [...doc.body.children];
  BODIES[name].forEach((want, k) => compareElement(body[k], want, `${name} body`));
  body.slice(BODIES[name].length).forEach((extra) => fail(`${name} body: unexpected <${extra.localName}>`));
  return doc;
}

// Places where any white space would change the rendering or what the scripts see.
function checkTightSpots(homeDoc, notFoundDoc) {
  const field = homeDoc.getElementById('chatSubmit');
  if (field && field.nextSibling?.localName !== 'button') fail('index.html: something stands between the prompt field and "Go!"');
  const list = homeDoc.querySelector('.flex-col-reverse');
  if (list && list.childNodes.length) fail('index.html: the message list is not empty');
  const code = notFoundDoc.querySelector('h1.error-h1');
  if (code && code.nextSibling?.localName !== 'div') fail('404.html: white space between "404" and the sentence');
}

function checkPayload(window, page) {
  const doc = parseDocument(window, readOut(`${page}.html`).toString('utf8'));
  doc.querySelector('body > script')?.remove();
  const container = doc.createElement('body');
  let payload = null;
  try {
    payload = JSON.parse(readOut(`${page}.txt`).toString('utf8'));
  } catch {}
  if (typeof payload?.title !== 'string' || typeof payload?.body !== 'string') {
    fail(`${page}.txt is not JSON with a title and a body`);
    return;
  }
  if (payload.title !== doc.title) fail(`${page}.txt: title differs from ${page}.html`);
  container.innerHTML = payload.body;
  const squeeze = (markup) => markup.replace(/>\s+</g, '><').trim();
  if (squeeze(container.innerHTML) !== squeeze(doc.body.innerHTML)) {
    fail(`${page}.txt is not the body of ${page}.html without its script`);
  }
  if (/<script/i.test(container.innerHTML)) fail(`${page}.txt holds a script`);
}

function checkDocuments() {
  const window = new Window({
    settings: { disableJavaScriptEvaluation: true, disableJavaScriptFileLoading: true, disableCSSFileLoading: true },
  });
  try {
    const present = (key) => fs.existsSync(path.join(outDir, key));
    const docs = {};
    for (const name of Object.keys(HEADS)) if (present(name)) docs[name] = checkDocument(window, name);
    if (docs['index.html'] && docs['404.html']) checkTightSpots(docs['index.html'], docs['404.html']);
    for (const page of ['index', 'about']) if (present(`${page}.html`) && present(`${page}.txt`)) checkPayload(window, page);
  } finally {
    window.happyDOM.close();
  }
}

// ---------- run

const checks = [
  ['files', checkFileSet],
  ['freshness', checkFresh],
  ['fonts', checkFonts],
  ['stylesheet', () => fs.existsSync(path.join(outDir, STYLESHEET)) && checkStylesheet()],
  ['documents', checkDocuments],
];
for (const [name, check] of checks) {
  const before = findings.length;
  try {
    check();
  } catch (error) {
    fail(`${name}: ${error.stack}`);
  }
  const found = findings.slice(before);
  console.log(`${found.length ? 'FAIL' : 'ok  '} ${name}`);
  for (const finding of found) console.log(`     ${finding}`);
}
if (findings.length) {
  console.log(`out/ check: ${findings.length} finding(s)`);
  process.exit(1);
}
console.log('out/ check: all good');
