// Tells the desktop shell that a prompt went out without a key, so it can offer its key dialog
// (whether it does is the shell's decision). The message carries nothing else. Elsewhere (a plain
// browser) there is no shell and nothing happens.

export const KEY_OFFER_MESSAGE = "tidewispOfferApiKey";

export function offerApiKeyDialog(scope = globalThis) {
  try {
    const handler = scope.webkit?.messageHandlers?.[KEY_OFFER_MESSAGE]; // WebKitGTK
    if (typeof handler?.postMessage === "function") handler.postMessage("");
    else scope.chrome?.webview?.postMessage?.(KEY_OFFER_MESSAGE); // WebView2
  } catch {
    // The apology still answers; the menu still has the dialog.
  }
}
