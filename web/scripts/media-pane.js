// The media pane's behaviour: broken pictures show their alternative text, and music that the
// engine refuses to stream from the app's own scheme is replayed from an in-memory copy.

const MEDIA_ERR_SRC_NOT_SUPPORTED = 4;
// Spelled the same in the shells' startMusicScript (native/src/app/settings_script.cpp).
export const START_MUSIC_EVENT = "tidewisp-start-music";

// The pictures hide their alt text while loading; once broken, the text should show.
export function revealBrokenPicture(img) {
  img.style.removeProperty("color");
}

export function watchPicture(img) {
  const onError = () => revealBrokenPicture(img);
  img.addEventListener("error", onError);
  // The error may have come before this script ran.
  if (img.complete && img.naturalWidth === 0 && img.getAttribute("src")) onError();
  return () => img.removeEventListener("error", onError);
}

const ID3 = [0x49, 0x44, 0x33];

// End of the ID3v2 tag starting at `offset`, or null when none starts there: a 10-byte header
// holding the body's size as four 7-bit ("syncsafe") bytes, plus a 10-byte footer when its flag
// is set.
function id3v2TagEnd(bytes, offset) {
  if (
    offset + 10 > bytes.length ||
    ID3.some((byte, i) => bytes[offset + i] !== byte) ||
    bytes[offset + 3] === 0xff ||
    bytes[offset + 4] === 0xff ||
    !bytes.subarray(offset + 6, offset + 10).every((byte) => byte < 0x80)
  ) {
    return null;
  }
  const [a, b, c, d] = bytes.subarray(offset + 6, offset + 10);
  const bodySize = (a << 21) | (b << 14) | (c << 7) | d;
  const hasFooter = (bytes[offset + 5] & 0x10) !== 0;
  return offset + 10 + bodySize + (hasFooter ? 10 : 0);
}

// Length of the ID3v2 tags at the start of an MP3 (0 when there are none). Tags may follow one
// another; a malformed header, or a tag running past the end, ends the walk there.
export function id3v2TagsLength(bytes) {
  let offset = 0;
  for (let end = id3v2TagEnd(bytes, 0); end !== null && end <= bytes.length; end = id3v2TagEnd(bytes, offset)) {
    offset = end;
  }
  return offset;
}

// The file's bytes without their leading ID3v2 tags, piece by piece as they arrive: push() hands
// back what may go on (null while the start may still be a tag), end() what is left at the end.
// Only the tags themselves are held back, and the first bytes until a header can be read.
export function tagStripper() {
  let held = new Uint8Array(0); // null once past the tags
  return {
    push(piece) {
      if (held === null) return piece;
      const joined = new Uint8Array(held.length + piece.length);
      joined.set(held);
      joined.set(piece, held.length);
      const offset = id3v2TagsLength(joined);
      // Settled once what follows the tags cannot start another: it is not "ID3", or it is a
      // whole header that is no tag's.
      const next = joined.subarray(offset, offset + 3);
      const mayBeTag = next.every((byte, i) => byte === ID3[i]);
      if (mayBeTag && (offset + 10 > joined.length || id3v2TagEnd(joined, offset) !== null)) {
        held = joined;
        return null;
      }
      held = null;
      return joined.subarray(offset);
    },
    end() {
      const rest = held === null ? null : held.subarray(id3v2TagsLength(held));
      held = null;
      return rest?.length ? rest : null;
    },
  };
}

const MP3 = "audio/mpeg";
const RETRIES = 3;
const RETRY_DELAY_MS = 250;
// Bytes gathered for one append to the MediaSource at most.
const APPEND_SIZE = 256 * 1024;
// Schemes the engines stream media from themselves; from any other (the app's own on Linux)
// WebKitGTK refuses, so the page goes for its copy without waiting for the refusal.
const STREAMED_SCHEMES = ["http:", "https:", "file:", "blob:", "data:"];

function streamedByEngine(url) {
  try {
    return STREAMED_SCHEMES.includes(new URL(url).protocol);
  } catch {
    return true;
  }
}

// WebKitGTK cannot play media served from a custom scheme (MEDIA_ERR_SRC_NOT_SUPPORTED), though
// fetch reads the same file fine: play an in-memory copy instead, keeping `loop`.
// - Where the page's own scheme is one the engine does not stream from, the copy is asked for at
//   once; elsewhere only when the file fails as unsupported.
// - The copy is fed through a MediaSource where the engine takes MP3 that way, appended as its
//   bytes arrive, and played from the first of them. Given a blob: URL, GStreamer reads it with
//   byte-range requests, and one starting right at the end (after its type probing has read the
//   whole blob) fails now and then: error 4 once more.
// - The copy leaves out the file's leading ID3v2 tag, which keeps GStreamer's ID3 demuxer out of
//   the pipeline: its streaming thread was seen deadlocking the page's main thread in play().
// - Should the copy fail all the same, it is tried again a few times.
// - The page keeps no bytes of its own once the engine holds them: a retry fetches the file
//   again.
// The engine does not autoplay such a source, so play() is called explicitly.
export function watchMusic(
  audio,
  {
    fetchImpl = (...args) => fetch(...args),
    urls = URL,
    MediaSourceImpl = globalThis.MediaSource,
    delay = (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
  } = {},
) {
  const viaMediaSource = Boolean(MediaSourceImpl?.isTypeSupported?.(MP3));
  let sourceUrl = null; // the file's own address, once the copy is wanted
  let gaveUp = false; // the file could not be fetched: silence
  let blobUrl = null;
  let reading = null; // the copy's body being read into a MediaSource
  let retriesLeft = RETRIES;
  let busy = false; // one attempt at a time: a second play() must not race the first
  let stopped = false;

  function freeBlobUrl() {
    if (blobUrl) urls.revokeObjectURL(blobUrl);
    blobUrl = null;
  }

  function stopReading() {
    reading?.cancel().catch(() => {});
    reading = null;
  }

  // The whole tagless file in one piece, for a blob.
  async function wholeCopy(response) {
    const bytes = new Uint8Array(await response.arrayBuffer());
    return bytes.subarray(id3v2TagsLength(bytes));
  }

  // Feeds the tagless bytes into the source as they arrive: gathered in one reused buffer
  // (appendBuffer copies what it is given), which goes in whenever the source buffer is idle. A
  // full buffer waits for the append before more is read. The stream ends when the file does; a
  // read that fails ends it as a network error, which the element reports (and the retries
  // take up).
  function feed(source, buffer, reader) {
    const stripper = tagStripper();
    const gathered = new Uint8Array(APPEND_SIZE);
    let filled = 0;
    let pending = null; // bytes that did not fit yet
    let done = false;
    let appended = () => {};
    const endStream = (error) => {
      try {
        source.endOfStream(error);
      } catch {
        // Already ended or closed: nothing left to tell.
      }
    };
    const gather = () => {
      const taken = Math.min(pending.length, gathered.length - filled);
      gathered.set(pending.subarray(0, taken), filled);
      filled += taken;
      pending = taken === pending.length ? null : pending.subarray(taken);
    };
    const appendGathered = () => {
      if (source.readyState !== "open" || buffer.updating) return;
      if (pending) gather();
      if (filled > 0) {
        try {
          buffer.appendBuffer(gathered.subarray(0, filled));
        } catch {
          // Refused (e.g. over the engine's quota): the element reports the error.
          if (reader === reading) stopReading();
          endStream("decode");
        }
        filled = 0;
      } else if (done) {
        endStream();
      }
    };
    buffer.addEventListener("updateend", () => {
      appendGathered();
      appended();
    });
    const pump = async () => {
      try {
        for (;;) {
          const { value, done: finished } = await reader.read();
          if (reader !== reading) return;
          pending = finished ? stripper.end() : stripper.push(value);
          done = finished;
          if (pending) gather();
          appendGathered();
          while (pending && reader === reading) {
            await new Promise((resolve) => (appended = resolve));
            if (pending) gather();
          }
          if (finished) {
            reading = null;
            return;
          }
        }
      } catch {
        if (reader === reading && source.readyState === "open") endStream("network");
      }
    };
    pump();
  }

  // A URL the element can load the copy from. The MediaSource is fed from the response's body
  // once it opens; a blob holds the whole file, which the engine copies before this returns.
  async function copyUrl(response) {
    if (!viaMediaSource || !response.body) {
      blobUrl = urls.createObjectURL(new Blob([await wholeCopy(response)], { type: MP3 }));
      return blobUrl;
    }
    const reader = response.body.getReader();
    reading = reader;
    const source = new MediaSourceImpl();
    const url = urls.createObjectURL(source);
    source.addEventListener(
      "sourceopen",
      () => {
        // Once attached, the element no longer needs the URL.
        urls.revokeObjectURL(url);
        if (reader !== reading) return;
        try {
          feed(source, source.addSourceBuffer(MP3), reader);
        } catch {
          stopReading();
          source.endOfStream("decode");
        }
      },
      { once: true },
    );
    return url;
  }

  async function playCopy() {
    if (busy || stopped || gaveUp) return;
    busy = true;
    try {
      if (sourceUrl === null) {
        const source = audio.currentSrc || audio.src;
        if (!source || source.startsWith("blob:")) return;
        sourceUrl = source;
      } else {
        // The copy itself failed: only a few more tries.
        if (retriesLeft === 0) return;
        retriesLeft--;
        stopReading();
        await delay(RETRY_DELAY_MS);
      }
      if (stopped) return;
      const response = await fetchImpl(sourceUrl);
      if (!response.ok) {
        gaveUp = true;
        return;
      }
      if (stopped) return;
      freeBlobUrl();
      const url = await copyUrl(response);
      if (stopped) {
        freeBlobUrl();
        return;
      }
      audio.src = url;
      // Without a user gesture the engine may refuse to start: silence, as for autoplay.
      audio.play().catch(() => {});
    } catch {
      // Music that cannot be fetched means silence.
      gaveUp = true;
    } finally {
      busy = false;
    }
  }

  const onError = () => {
    // The copy's failures are retried whatever their code; the file's only when unsupported.
    if (sourceUrl !== null || audio.error?.code === MEDIA_ERR_SRC_NOT_SUPPORTED) playCopy();
  };
  audio.addEventListener("error", onError);
  const source = audio.currentSrc || audio.src;
  if (source && !streamedByEngine(source)) playCopy();
  else onError();

  return function stop() {
    stopped = true;
    audio.removeEventListener("error", onError);
    audio.pause();
    stopReading();
    freeBlobUrl();
  };
}

// The desktop's wish for less motion (GTK's gtk-enable-animations=false reaches the page as
// prefers-reduced-motion): then the music does not start by itself and the animation stands
// still. The one place that decides whether the music may start on its own; held back, it starts
// when the shell dispatches START_MUSIC_EVENT on the document (its "Unmute music").
export function mayAutoplay(view) {
  return !view?.matchMedia?.("(prefers-reduced-motion: reduce)")?.matches;
}

// Shows the animation's first frame in place of the animation: drawn once to a canvas, whose
// picture becomes the element's source. Where that cannot be done, the animation is hidden.
export function holdStill(img, { urls = URL } = {}) {
  let stillUrl = null;
  let stopped = false;
  const freeze = () => {
    if (img.naturalWidth === 0) return; // broken: its alternative text shows instead
    try {
      const canvas = img.ownerDocument.createElement("canvas");
      canvas.width = img.naturalWidth;
      canvas.height = img.naturalHeight;
      canvas.getContext("2d").drawImage(img, 0, 0);
      canvas.toBlob((blob) => {
        if (!blob || stopped) return;
        stillUrl = urls.createObjectURL(blob);
        img.src = stillUrl;
      });
    } catch {
      img.style.visibility = "hidden";
    }
  };
  if (img.complete && img.naturalWidth > 0) freeze();
  else img.addEventListener("load", freeze, { once: true });
  return () => {
    stopped = true;
    img.removeEventListener("load", freeze);
    if (stillUrl) urls.revokeObjectURL(stillUrl);
  };
}

// Attaches to the media cell of the current home page; returns a function that stops it all.
export function startMediaPane(doc) {
  const stops = [];
  const moving = mayAutoplay(doc.defaultView);
  for (const img of doc.querySelectorAll("#siteGrid img")) stops.push(watchPicture(img));
  const animation = doc.querySelector('#siteGrid img[src$=".gif"]');
  if (animation && !moving) stops.push(holdStill(animation));
  const audio = doc.querySelector("#siteGrid audio");
  if (audio) {
    let stopMusic = null;
    const startMusic = () => {
      stopMusic ??= watchMusic(audio);
    };
    if (moving) startMusic();
    else {
      audio.autoplay = false;
      audio.pause();
    }
    doc.addEventListener(START_MUSIC_EVENT, startMusic);
    stops.push(() => {
      doc.removeEventListener(START_MUSIC_EVENT, startMusic);
      stopMusic?.();
    });
  }
  return () => stops.forEach((stop) => stop());
}
