// Builds the front end's output folder (out/ at the repository root) from web/:
// the three documents, the page payloads the in-place switch inserts, the
// stylesheet, the fonts it names, the media and the page scripts. out/ ends up
// holding exactly these files, so the native bundle packs nothing stale.
// A document with an entry script gets a modulepreload hint for every module
// that script imports, directly or not, so that all of them are asked for in
// one round instead of one round per level of imports.
//
//   node web/build.mjs [--out DIR] [--stamp FILE]
//
// Files are rewritten only when their bytes change and --stamp is touched only
// when out/ changed, so the bundle step after us reruns only when it must.
// Node's standard library only.

import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const webDir = path.dirname(fileURLToPath(import.meta.url));
const repoDir = path.dirname(webDir);

const STYLESHEET_KEY = '_quarn/static/css/997379c417ea2665.css';
const FONT_DIR_KEY = '_quarn/static/media';
const SCRIPT_DIR_KEY = '_quarn/static/chunks';

// Documents, and the module each page's body ends with (null: the page has none).
const PAGES = [
  { name: 'index', entryScript: 'home.js', payload: true },
  { name: 'about', entryScript: 'about.js', payload: true },
  { name: '404', entryScript: null, payload: false },
];

// Made by the media scripts in web/media/; the build carries whichever exist.
export const MEDIA_FILES = [
  'cherry.gif',
  'wrennapic.png',
  'wrennapic-400.png',
  'brooksong.mp3',
  'icon.png',
  'quarn.svg',
  'skelda.svg',
];

class BuildError extends Error {}

export function entryScriptTag(scriptName) {
  return `<script type="module" src="/${SCRIPT_DIR_KEY}/${scriptName}"></script>`;
}

// The body's content without its closing entry script: what the in-place page
// switch puts into a running document's body.
export function bodyPayload(html, scriptName, pageName = 'page') {
  const open = /<body\b[^>]*>/i.exec(html);
  const close = html.lastIndexOf('</body>');
  if (!open || close < open.index) throw new BuildError(`${pageName}: no <body>...</body>`);
  const inner = html.slice(open.index + open[0].length, close).trim();
  const tag = entryScriptTag(scriptName);
  if (!inner.endsWith(tag)) throw new BuildError(`${pageName}: body does not end with ${tag}`);
  const payload = inner.slice(0, -tag.length).trim();
  if (/<script\b/i.test(payload)) throw new BuildError(`${pageName}: more than one script in the body`);
  return payload;
}

// The page payload: the document's title and its body content, as JSON. JSON and not bare
// markup, so that no content sniffer takes the payload for an HTML document.
export function pagePayload(html, scriptName, pageName = 'page') {
  const title = /<title>([^<]*)<\/title>/i.exec(html);
  if (!title) throw new BuildError(`${pageName}: no <title>`);
  return JSON.stringify({ title: title[1], body: bodyPayload(html, scriptName, pageName) });
}

// The relative modules a script imports statically ("./x.js"), in order of appearance.
export function staticImports(source) {
  const names = [];
  const pattern = /^\s*(?:import|export)\b[^;'"]*?\bfrom\s*(['"])\.\/([^'"]+)\1|^\s*import\s*(['"])\.\/([^'"]+)\3/gm;
  for (const match of source.matchAll(pattern)) names.push(match[2] ?? match[4]);
  return names;
}

// Every module `entry` imports, directly or through others, breadth first, without the entry.
// `sourceOf` gives a script's text by name (null when there is none).
export function moduleGraph(entry, sourceOf) {
  const seen = new Set([entry]);
  const order = [];
  for (let queue = [entry]; queue.length > 0; ) {
    const name = queue.shift();
    const source = sourceOf(name);
    if (source === null) throw new BuildError(`${name}: imported but not in web/scripts`);
    for (const imported of staticImports(source)) {
      if (seen.has(imported)) continue;
      seen.add(imported);
      order.push(imported);
      queue.push(imported);
    }
  }
  return order;
}

// The document with one modulepreload hint per module its entry script needs, at the end of
// its head.
export function withModulePreloads(html, modules, pageName = 'page') {
  const close = html.indexOf('</head>');
  if (close < 0) throw new BuildError(`${pageName}: no </head>`);
  const hints = modules.map((name) => `<link rel="modulepreload" href="/${SCRIPT_DIR_KEY}/${name}">\n`).join('');
  return html.slice(0, close) + hints + html.slice(close);
}

// Font files named by the stylesheet's url()s, in order of appearance.
export function stylesheetFonts(css) {
  const prefix = `/${FONT_DIR_KEY}/`;
  const names = [];
  for (const [, url] of css.matchAll(/url\(([^)]+)\)/g)) {
    if (!url.startsWith(prefix)) throw new BuildError(`stylesheet: unexpected url(${url})`);
    names.push(url.slice(prefix.length));
  }
  return names;
}

function readText(file) {
  try {
    return fs.readFileSync(file, 'utf8');
  } catch (error) {
    throw new BuildError(`cannot read ${path.relative(repoDir, file)}: ${error.code ?? error.message}`);
  }
}

function readBytes(file) {
  try {
    return fs.readFileSync(file);
  } catch (error) {
    throw new BuildError(`cannot read ${path.relative(repoDir, file)}: ${error.code ?? error.message}`);
  }
}

function isFile(file) {
  try {
    return fs.statSync(file).isFile();
  } catch {
    return false;
  }
}

// Every output file: key (path below out/, "/"-separated) -> bytes.
// Returns the plan and the media files that are not there yet.
export function planOutput(sourceDir = webDir) {
  const files = new Map();
  const missing = [];


  const cssBytes = readBytes(path.join(sourceDir, 'styles', 'site.css'));
  files.set(STYLESHEET_KEY, cssBytes);
  for (const font of stylesheetFonts(cssBytes.toString('utf8'))) {
    files.set(`${FONT_DIR_KEY}/${font}`, readBytes(path.join(sourceDir, 'fonts', font)));
  }

  for (const media of MEDIA_FILES) {
    const source = path.join(sourceDir, 'media', media);
    if (isFile(source)) files.set(media, readBytes(source));
    else missing.push(`web/media/${media}`);
  }

  const scriptDir = path.join(sourceDir, 'scripts');
  const scripts = fs.existsSync(scriptDir) ? fs.readdirSync(scriptDir).sort() : [];
  for (const script of scripts) {
    const source = path.join(scriptDir, script);
    if (script.endsWith('.js') && isFile(source)) {
      files.set(`${SCRIPT_DIR_KEY}/${script}`, readBytes(source));
    }
  }
  const scriptSource = (name) => files.get(`${SCRIPT_DIR_KEY}/${name}`)?.toString('utf8') ?? null;
  for (const page of PAGES) {
    let html = readText(path.join(sourceDir, 'pages', `${page.name}.html`));
    if (page.entryScript === null) {
      if (/<script\b/i.test(html)) throw new BuildError(`${page.name}.html: must carry no script`);
    } else if (page.payload) {
      files.set(`${page.name}.txt`, Buffer.from(pagePayload(html, page.entryScript, `${page.name}.html`)));
    }
    if (page.entryScript && scriptSource(page.entryScript) === null) {
      missing.push(`web/scripts/${page.entryScript}`);
    } else if (page.entryScript) {
      html = withModulePreloads(html, moduleGraph(page.entryScript, scriptSource), `${page.name}.html`);
    }
    files.set(`${page.name}.html`, Buffer.from(html));
  }
  return { files, missing };
}

function sameBytes(file, bytes) {
  try {
    const current = fs.readFileSync(file);
    return current.equals(bytes);
  } catch {
    return false;
  }
}

// All regular files below dir as "/"-separated keys, plus the folders, deepest first.
function listTree(dir) {
  const files = [];
  const dirs = [];
  const walk = (current, prefix) => {
    for (const entry of fs.readdirSync(current, { withFileTypes: true })) {
      const full = path.join(current, entry.name);
      const key = prefix ? `${prefix}/${entry.name}` : entry.name;
      if (entry.isDirectory()) {
        walk(full, key);
        dirs.push(full);
      } else {
        files.push(key);
      }
    }
  };
  if (fs.existsSync(dir)) walk(dir, '');
  return { files, dirs };
}

// Makes outDir hold exactly the planned files. Returns how many files changed.
export function writeOutput(outDir, files) {
  let changed = 0;
  for (const [key, bytes] of files) {
    const target = path.join(outDir, ...key.split('/'));
    if (sameBytes(target, bytes)) continue;
    fs.mkdirSync(path.dirname(target), { recursive: true });
    // A folder in the way of a file (left by an older layout) goes first.
    if (fs.existsSync(target) && !isFile(target)) fs.rmSync(target, { recursive: true });
    const temporary = `${target}.tmp-${process.pid}`;
    fs.writeFileSync(temporary, bytes);
    fs.renameSync(temporary, target);
    changed += 1;
  }
  const { files: present, dirs } = listTree(outDir);
  for (const key of present) {
    if (!files.has(key)) {
      fs.rmSync(path.join(outDir, ...key.split('/')), { force: true });
      changed += 1;
    }
  }
  for (const dir of dirs) {
    if (fs.readdirSync(dir).length === 0) fs.rmdirSync(dir);
  }
  return changed;
}

function parseArgs(argv) {
  const options = { out: path.join(repoDir, 'out'), stamp: null };
  for (let i = 0; i < argv.length; i += 1) {
    const value = argv[i + 1];
    if ((argv[i] === '--out' || argv[i] === '--stamp') && value) {
      options[argv[i].slice(2)] = path.resolve(value);
      i += 1;
    } else {
      throw new BuildError(`unknown argument ${argv[i]} (usage: node web/build.mjs [--out DIR] [--stamp FILE])`);
    }
  }
  return options;
}

function main() {
  const options = parseArgs(process.argv.slice(2));
  const { files, missing } = planOutput();
  const changed = writeOutput(options.out, files);
  if (options.stamp && (changed > 0 || !fs.existsSync(options.stamp))) {
    fs.mkdirSync(path.dirname(options.stamp), { recursive: true });
    fs.writeFileSync(options.stamp, `${files.size} files\n`);
  }
  const where = path.relative(process.cwd(), options.out) || '.';
  console.log(`web: ${where}: ${files.size} files, ${changed} changed`);
  if (missing.length > 0) console.log(`web: not there yet, left out: ${missing.join(', ')}`);
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  try {
    main();
  } catch (error) {
    console.error(`web: build failed: ${error instanceof BuildError ? error.message : error.stack}`);
    process.exit(1);
  }
}
