// The media files and app icons hold the formats the page and the shells rely on.
// Reads the built out/ folder when there is one (what the app packs), else web/media/.
// Every container is walked by hand: GIF blocks, PNG chunks, MPEG frame headers, ICO entries.

import { test, describe } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { join } from "node:path";
import { inflateSync } from "node:zlib";

const ROOT = fileURLToPath(new URL("../..", import.meta.url));
const MEDIA_DIR = existsSync(join(ROOT, "out")) ? join(ROOT, "out") : join(ROOT, "web", "media");
const media = (name) => readFileSync(join(MEDIA_DIR, name));

// --- GIF ---------------------------------------------------------------------------

function skipSubBlocks(buf, pos) {
  while (buf[pos] !== 0) pos += buf[pos] + 1;
  return pos + 1;
}

function walkGif(buf) {
  const gif = {
    signature: buf.toString("latin1", 0, 6),
    width: buf.readUInt16LE(6),
    height: buf.readUInt16LE(8),
    delays: [],
    loops: null,
    frames: 0,
  };
  let pos = 13;
  if (buf[10] & 0x80) pos += 3 << ((buf[10] & 7) + 1);
  let pendingDelay = null;
  for (;;) {
    assert.ok(pos < buf.length, "GIF ends without its trailer");
    const introducer = buf[pos];
    if (introducer === 0x3b) break;
    if (introducer === 0x21) {
      const label = buf[pos + 1];
      if (label === 0xf9) pendingDelay = buf.readUInt16LE(pos + 4);
      if (label === 0xff && buf.toString("latin1", pos + 3, pos + 14) === "NETSCAPE2.0") {
        assert.equal(buf[pos + 15], 1, "looping sub-block");
        gif.loops = buf.readUInt16LE(pos + 16);
      }
      pos = skipSubBlocks(buf, pos + 2);
    } else if (introducer === 0x2c) {
      const flags = buf[pos + 9];
      pos += 10;
      if (flags & 0x80) pos += 3 << ((flags & 7) + 1);
      pos = skipSubBlocks(buf, pos + 1); // past the LZW code size, then the image data
      gif.frames += 1;
      gif.delays.push(pendingDelay);
      pendingDelay = null;
    } else {
      assert.fail(`unknown GIF block 0x${introducer.toString(16)} at ${pos}`);
    }
  }
  return gif;
}

// --- PNG ---------------------------------------------------------------------------

const PNG_SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

function paeth(a, b, c) {
  const p = a + b - c;
  const pa = Math.abs(p - a);
  const pb = Math.abs(p - b);
  const pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Decodes 8-bit RGBA, non-interlaced PNGs (the only kind we ship) into raw rows.
function decodePng(buf) {
  assert.ok(buf.subarray(0, 8).equals(PNG_SIGNATURE), "PNG signature");
  let pos = 8;
  let ihdr;
  const idat = [];
  while (pos < buf.length) {
    const length = buf.readUInt32BE(pos);
    const type = buf.toString("latin1", pos + 4, pos + 8);
    const data = buf.subarray(pos + 8, pos + 8 + length);
    if (type === "IHDR") {
      ihdr = {
        width: data.readUInt32BE(0),
        height: data.readUInt32BE(4),
        depth: data[8],
        colourType: data[9],
        interlace: data[12],
      };
    } else if (type === "IDAT") idat.push(data);
    else if (type === "IEND") break;
    pos += 12 + length;
  }
  if (ihdr.depth !== 8 || ihdr.colourType !== 6 || ihdr.interlace !== 0) return { ...ihdr, rows: null };
  const raw = inflateSync(Buffer.concat(idat));
  const stride = ihdr.width * 4;
  assert.equal(raw.length, (stride + 1) * ihdr.height, "inflated size");
  const rows = [];
  let previous = new Uint8Array(stride);
  for (let y = 0; y < ihdr.height; y++) {
    const start = y * (stride + 1);
    const filter = raw[start];
    const line = Uint8Array.from(raw.subarray(start + 1, start + 1 + stride));
    for (let i = 0; i < stride; i++) {
      const left = i >= 4 ? line[i - 4] : 0;
      const up = previous[i];
      const upLeft = i >= 4 ? previous[i - 4] : 0;
      const predictor = [0, left, up, (left + up) >> 1, paeth(left, up, upLeft)][filter];
      assert.notEqual(predictor, undefined, `unknown PNG filter ${filter} in row ${y}`);
      line[i] = (line[i] + predictor) & 0xff;
    }
    rows.push(line);
    previous = line;
  }
  return { ...ihdr, rows };
}

const alphas = (row) => row.filter((_, i) => i % 4 === 3);

// --- MP3 ---------------------------------------------------------------------------

const MPEG1_LAYER3_KBPS = [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320];
const MPEG1_RATES = [44100, 48000, 32000];

function walkMp3(buf) {
  assert.equal(buf.toString("latin1", 0, 3), "ID3", "starts with an ID3v2 tag");
  const syncsafe = ((buf[6] & 0x7f) << 21) | ((buf[7] & 0x7f) << 14) | ((buf[8] & 0x7f) << 7) | (buf[9] & 0x7f);
  let pos = 10 + syncsafe + (buf[5] & 0x10 ? 10 : 0);
  const headers = new Set();
  let frames = 0;
  let firstFrame;
  while (pos < buf.length) {
    if (buf.length - pos === 128 && buf.toString("latin1", pos, pos + 3) === "TAG") break; // ID3v1
    const h = buf.readUInt32BE(pos);
    assert.equal(h >>> 21, 0x7ff, `frame sync at byte ${pos}`);
    const frame = {
      version: (h >>> 19) & 3, // 3 = MPEG-1
      layer: (h >>> 17) & 3, // 1 = Layer III
      kbps: MPEG1_LAYER3_KBPS[(h >>> 12) & 15],
      rate: MPEG1_RATES[(h >>> 10) & 3],
      stereo: ((h >>> 6) & 3) !== 3,
    };
    headers.add(JSON.stringify(frame));
    const length = Math.floor((144 * frame.kbps * 1000) / frame.rate) + ((h >>> 9) & 1);
    firstFrame ??= buf.subarray(pos, pos + length);
    assert.ok(pos + length <= buf.length, `frame ${frames} runs past the end`);
    pos += length;
    frames += 1;
  }
  return { frames, headers: [...headers].map((s) => JSON.parse(s)), firstFrame };
}

// --- ICO ---------------------------------------------------------------------------

function readIco(buf) {
  assert.deepEqual([buf.readUInt16LE(0), buf.readUInt16LE(2)], [0, 1], "icon file header");
  const count = buf.readUInt16LE(4);
  return Array.from({ length: count }, (_, i) => {
    const at = 6 + 16 * i;
    const bytes = buf.readUInt32LE(at + 8);
    const offset = buf.readUInt32LE(at + 12);
    return {
      width: buf[at] || 256,
      height: buf[at + 1] || 256,
      colours: buf[at + 2],
      planes: buf.readUInt16LE(at + 4),
      bitCount: buf.readUInt16LE(at + 6),
      bytes,
      data: buf.subarray(offset, offset + bytes),
    };
  });
}

// --- checks ------------------------------------------------------------------------

describe("background animation", () => {
  test("GIF89a, 540 x 304, 62 frames of 30 ms, looping forever", () => {
    const gif = walkGif(media("cherry.gif"));
    assert.equal(gif.signature, "GIF89a");
    assert.deepEqual([gif.width, gif.height], [540, 304]);
    assert.equal(gif.frames, 62);
    assert.deepEqual(new Set(gif.delays), new Set([3]), "every frame shows for 3 hundredths of a second");
    assert.equal(gif.loops, 0, "loop count 0 repeats forever");
  });
});

describe("persona pictures", () => {
  for (const [file, size] of [
    ["wrennapic.png", 1616],
    ["wrennapic-400.png", 400],
  ]) {
    test(`${file}: ${size} x ${size} RGBA, 8 bits, a cut-out that stands on the bottom edge`, () => {
      const png = decodePng(media(file));
      assert.deepEqual([png.width, png.height, png.colourType, png.depth], [size, size, 6, 8]);
      assert.ok(alphas(png.rows[0]).every((a) => a === 0), "top row fully transparent");
      assert.ok(alphas(png.rows[png.height - 1]).some((a) => a === 255), "figure reaches the bottom edge");
      const leftColumnOpaque = png.rows.some((row) => row[3] === 255);
      assert.ok(!leftColumnOpaque, "the background around the figure is transparent");
    });
  }
});

describe("page icon", () => {
  test("144 x 144 RGBA with every pixel opaque", () => {
    const png = decodePng(media("icon.png"));
    assert.deepEqual([png.width, png.height, png.colourType, png.depth], [144, 144, 6, 8]);
    assert.ok(png.rows.every((row) => alphas(row).every((a) => a === 255)));
  });
});

describe("music", () => {
  test("13,336 played frames of MPEG-1 Layer III, 192 kbit/s CBR, 48 kHz stereo", () => {
    const mp3 = walkMp3(media("brooksong.mp3"));
    assert.deepEqual(mp3.headers, [{ version: 3, layer: 1, kbps: 192, rate: 48000, stereo: true }]);
    // an Info/Xing header frame would be counted by the walk but never played
    const sideInfoEnd = 4 + 32;
    const tag = mp3.firstFrame.toString("latin1", sideInfoEnd, sideInfoEnd + 4);
    assert.ok(tag !== "Xing" && tag !== "Info", "first frame is audio, not an encoder tag");
    assert.equal(mp3.frames, 13336);
    assert.equal((mp3.frames * 1152) / 48000, 320.064);
  });
});

describe("logo pictures", () => {
  for (const [file, viewBox, paths] of [
    ["quarn.svg", "0 0 394 80", 2],
    ["skelda.svg", "0 0 283 64", 1],
  ]) {
    test(`${file}: root fill none, viewBox ${viewBox}, ${paths} black path(s)`, () => {
      const svg = media(file).toString("utf8");
      const root = svg.match(/<svg\b[^>]*>/)?.[0] ?? "";
      assert.match(root, /\sfill="none"/);
      assert.match(root, new RegExp(`\\sviewBox="${viewBox}"`));
      const fills = [...svg.matchAll(/<path\b[^>]*\sfill="([^"]*)"/g)].map((m) => m[1]);
      assert.equal([...svg.matchAll(/<path\b/g)].length, paths);
      assert.deepEqual(fills, Array(paths).fill("#000"));
    });
  }
});

describe("application icon", () => {
  const ico = readIco(readFileSync(join(ROOT, "native", "icons", "Wispkin-icon.ico")));

  test("nine 32-bit images, bitmaps 16 to 128 with their exact sizes, then a 256 PNG", () => {
    assert.deepEqual(
      ico.map((e) => [e.width, e.height, e.bytes]),
      [
        [16, 16, 1128], [24, 24, 2440], [32, 32, 4264], [48, 48, 9640], [64, 64, 16936],
        [72, 72, 21640], [96, 96, 38056], [128, 128, 67624], [256, 256, ico[8].bytes],
      ],
    );
    for (const entry of ico) assert.deepEqual([entry.colours, entry.planes, entry.bitCount], [0, 1, 32]);
    const last = decodePng(ico[8].data);
    assert.deepEqual([last.width, last.height, last.depth, last.colourType], [256, 256, 8, 6]);
  });

  test("each bitmap has the icon layout, and its mask marks exactly the transparent pixels", () => {
    for (const { width: size, data } of ico.slice(0, 8)) {
      const header = [0, 4, 8].map((o) => data.readInt32LE(o));
      assert.deepEqual(header, [40, size, 2 * size], `header of ${size}`);
      assert.deepEqual([data.readUInt16LE(12), data.readUInt16LE(14), data.readUInt32LE(16)], [1, 32, 0]);
      assert.equal(data.readUInt32LE(20), size * size * 4);
      const maskStart = 40 + size * size * 4;
      const maskStride = Math.ceil(size / 32) * 4;
      let visible = 0;
      for (let row = 0; row < size; row++) {
        for (let x = 0; x < size; x++) {
          const alpha = data[40 + (row * size + x) * 4 + 3];
          const masked = (data[maskStart + row * maskStride + (x >> 3)] >> (7 - (x & 7))) & 1;
          assert.equal(masked, alpha === 0 ? 1 : 0, `${size}px mask at row ${row}, x ${x}`);
          if (alpha) visible += 1;
        }
      }
      assert.ok(visible > size * size * 0.25, `${size}px icon draws something`);
    }
  });
});
