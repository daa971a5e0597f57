// Tells the desktop shell that a prompt went out without a key, so it can offer its key dialog
// (whether it does is the shell's decision). The message carries nothing else. Elsewhere (a plain
// browser) there is no shell and nothing happens.

export const KEY_OFFER_MESSAGE = "tidewispOfferApiKey";
// WebView2: the shell hears no page messages; it sees this navigation start, cancels it (nothing
// loads, the page stays as it is) and takes it as the message. Reserved under .invalid, so it
// could never reach a server.
export const KEY_OFFER_ADDRESS = "https://shell.tidewisp.invalid/offer-api-key";

export function offerApiKeyDialog(scope = globalThis) {
  try {
    const handler = scope.webkit?.messageHandlers?.[KEY_OFFER_MESSAGE]; // WebKitGTK
    if (typeof handler?.postMessage === "function") handler.postMessage("");
    else if (scope.chrome?.webview) scope.location.assign(KEY_OFFER_ADDRESS); // WebView2
  } catch {
    // The apology still answers; the menu still has the dialog.
  }
}
