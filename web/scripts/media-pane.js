// The media pane's behaviour: broken pictures show their alternative text, and music that the
// engine refuses to stream from the app's own scheme is replayed from an in-memory copy.

const MEDIA_ERR_SRC_NOT_SUPPORTED = 4;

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

// Length of the ID3v2 tags at the start of an MP3 (0 when there are none): a 10-byte header
// holding the body's size as four 7-bit ("syncsafe") bytes, plus a 10-byte footer when its flag
// is set. Tags may follow one another; a malformed header ends the walk there.
export function id3v2TagsLength(bytes) {
  let offset = 0;
  while (
    offset + 10 <= bytes.length &&
    bytes[offset] === 0x49 && // "I"
    bytes[offset + 1] === 0x44 && // "D"
    bytes[offset + 2] === 0x33 && // "3"
    bytes[offset + 3] !== 0xff &&
    bytes[offset + 4] !== 0xff &&
    bytes.subarray(offset + 6, offset + 10).every((byte) => byte < 0x80)
  ) {
    const [a, b, c, d] = bytes.subarray(offset + 6, offset + 10);
    const bodySize = (a << 21) | (b << 14) | (c << 7) | d;
    const hasFooter = (bytes[offset + 5] & 0x10) !== 0;
    const end = offset + 10 + bodySize + (hasFooter ? 10 : 0);
    if (end > bytes.length) break;
    offset = end;
  }
  return offset;
}

const MP3 = "audio/mpeg";
const RETRIES = 3;
const RETRY_DELAY_MS = 250;

// WebKitGTK cannot play media served from a custom scheme (MEDIA_ERR_SRC_NOT_SUPPORTED), though
// fetch reads the same file fine: play an in-memory copy instead, keeping `loop`.
// - The copy is fed through a MediaSource where the engine takes MP3 that way. Given a blob: URL,
//   GStreamer reads it with byte-range requests, and one starting right at the end (after its
//   type probing has read the whole blob) fails now and then: error 4 once more.
// - The copy leaves out the file's leading ID3v2 tag, which keeps GStreamer's ID3 demuxer out of
//   the pipeline: its streaming thread was seen deadlocking the page's main thread in play().
// - Should the copy fail all the same, it is tried again a few times.
// - The page keeps no bytes of its own once the engine holds them (about 8 MB): a retry fetches
//   the file again.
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
  let sourceUrl = null; // the file's own address, once the file itself has failed
  let gaveUp = false; // the file could not be fetched: silence
  let blobUrl = null;
  let retriesLeft = RETRIES;
  let busy = false; // one attempt at a time: a second play() must not race the first
  let stopped = false;

  function freeBlobUrl() {
    if (blobUrl) urls.revokeObjectURL(blobUrl);
    blobUrl = null;
  }

  // The tagless bytes of the file, or null.
  async function fetchMusic() {
    const response = await fetchImpl(sourceUrl);
    if (!response.ok) return null;
    const bytes = new Uint8Array(await response.arrayBuffer());
    return bytes.subarray(id3v2TagsLength(bytes));
  }

  // A URL the element can load the copy from; the engine copies `music` before this returns
  // (Blob) or when the source opens (appendBuffer), and nothing here holds on to it after.
  function copyUrl(music) {
    if (!viaMediaSource) {
      blobUrl = urls.createObjectURL(new Blob([music], { type: MP3 }));
      return blobUrl;
    }
    const source = new MediaSourceImpl();
    const url = urls.createObjectURL(source);
    source.addEventListener(
      "sourceopen",
      () => {
        // Once attached, the element no longer needs the URL.
        urls.revokeObjectURL(url);
        try {
          const buffer = source.addSourceBuffer(MP3);
          buffer.addEventListener("updateend", () => source.readyState === "open" && source.endOfStream(), { once: true });
          buffer.appendBuffer(music);
        } catch {
          // Refused (e.g. over the engine's quota): the element reports the error.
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
        await delay(RETRY_DELAY_MS);
      }
      if (stopped) return;
      const music = await fetchMusic();
      if (!music) {
        gaveUp = true;
        return;
      }
      if (stopped) return;
      freeBlobUrl();
      audio.src = copyUrl(music);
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
  onError();

  return function stop() {
    stopped = true;
    audio.removeEventListener("error", onError);
    audio.pause();
    freeBlobUrl();
  };
}

// The desktop's wish for less motion (GTK's gtk-enable-animations=false reaches the page as
// prefers-reduced-motion): then the music does not start by itself and the animation stands
// still. The one place that decides whether the music may start on its own.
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
  if (audio && moving) stops.push(watchMusic(audio));
  else if (audio) {
    audio.autoplay = false;
    audio.pause();
  }
  return () => stops.forEach((stop) => stop());
}
