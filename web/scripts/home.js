// Entry of the home page: attaches the chat panel, the picture fallbacks, the music and the Tab
// cycle to the current document. The about page calls startHomePage() too after switching to
// home in place.

import { announce } from "./announce.js";
import { ChatPanel, findChatPanel } from "./chat-panel.js";
import { newEntryID } from "./entry-id.js";
import { keepTabInPage } from "./focus-cycle.js";
import { startMediaPane } from "./media-pane.js";
import { isPageEntry } from "./page-entry.js";
import { askPersona } from "./persona.js";

// Returns a function that detaches everything again (used when the about page comes back).
export function startHomePage(doc = document) {
  const panelBox = findChatPanel(doc);
  const panel = panelBox ? ChatPanel(panelBox, { askPersona, newEntryID, announce }) : null;
  const stopMedia = startMediaPane(doc);
  const stopTabCycle = keepTabInPage(doc);
  const view = doc.defaultView;

  let stopped = false;
  function stop() {
    if (stopped) return;
    stopped = true;
    panel?.detach();
    stopMedia();
    stopTabCycle();
    view?.removeEventListener("pagehide", onPageHide);
  }
  // Leaving for good frees the in-memory music; a page kept for going back keeps it.
  function onPageHide(event) {
    if (!event.persisted) stop();
  }
  view?.addEventListener("pagehide", onPageHide);
  return stop;
}

// Only when index.html loads this very file; about.js imports it without starting anything.
if (isPageEntry(import.meta.url)) {
  startHomePage();
}
