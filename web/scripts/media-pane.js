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

// WebKitGTK cannot play media served from a custom scheme (MEDIA_ERR_SRC_NOT_SUPPORTED), though
// fetch reads the same file fine: play it from a blob: URL instead, once, keeping `loop`.
// The engine does not autoplay a blob source, so play() is called explicitly.
export function watchMusic(audio, { fetchImpl = (...args) => fetch(...args), urls = URL } = {}) {
  let blobUrl = null;
  let stopped = false;
  let tried = false;

  async function replayFromMemory() {
    if (tried || stopped) return;
    tried = true;
    const source = audio.currentSrc || audio.src;
    if (!source || source.startsWith("blob:")) return;
    try {
      const response = await fetchImpl(source);
      if (!response.ok) return;
      const data = await response.blob();
      if (stopped) return;
      blobUrl = urls.createObjectURL(data);
      audio.src = blobUrl;
      // Without a user gesture the engine may refuse to start: silence, as for autoplay.
      await audio.play();
    } catch {
      // Music that cannot be loaded or decoded means silence.
    }
  }

  const onError = () => {
    if (audio.error?.code === MEDIA_ERR_SRC_NOT_SUPPORTED) replayFromMemory();
  };
  audio.addEventListener("error", onError);
  onError();

  return function stop() {
    stopped = true;
    audio.removeEventListener("error", onError);
    audio.pause();
    if (blobUrl) {
      urls.revokeObjectURL(blobUrl);
      blobUrl = null;
    }
  };
}

// Attaches to the media cell of the current home page; returns a function that stops it all.
export function startMediaPane(doc) {
  const stops = [];
  for (const img of doc.querySelectorAll("#siteGrid img")) stops.push(watchPicture(img));
  const audio = doc.querySelector("#siteGrid audio");
  if (audio) stops.push(watchMusic(audio));
  return () => stops.forEach((stop) => stop());
}
