// Hands a sentence to the desktop shell to be spoken by a screen reader, where the shell offers
// that (the Linux shell: its notification for the screen reader, as WebKitGTK raises no
// live-region events). Elsewhere (a plain browser, WebView2) there is no such handler and the
// page's own ARIA is what assistive technology follows.

export const ANNOUNCE_HANDLER = "tidewispAnnounce";

export function announce(text, scope = globalThis) {
  const handler = scope.webkit?.messageHandlers?.[ANNOUNCE_HANDLER];
  if (typeof handler?.postMessage !== "function") return;
  try {
    handler.postMessage(String(text));
  } catch {
    // Nothing is spoken; the conversation shows the text all the same.
  }
}
