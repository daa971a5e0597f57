// Entry of the about page: a plain activation of "Home" switches to the home page in place
// (its page payload from /index.txt: JSON with the title and the body content), and going back in history shows the about page again.

import { keepTabInPage } from "./focus-cycle.js";
import { startHomePage } from "./home.js";
import { isPageEntry } from "./page-entry.js";

const HOME_PATH = "/";
const HOME_PAYLOAD = "/index.txt";
const PROMPT_FIELD_ID = "chatSubmit";

function isPlainActivation(event) {
  return (
    !event.defaultPrevented &&
    event.button === 0 &&
    !event.ctrlKey &&
    !event.shiftKey &&
    !event.altKey &&
    !event.metaKey
  );
}

export function startAboutPage(doc = document) {
  const view = doc.defaultView;
  const link = doc.querySelector(`a[href="${HOME_PATH}"]`);
  if (!link) return;
  // The about tree is kept as it is, listeners included, for going back.
  const aboutNodes = [...doc.body.childNodes];
  const aboutTitle = doc.title;
  let homePage = null;
  let stopHome = null;
  let switching = false;

  async function loadHomePage() {
    if (homePage !== null) return homePage;
    const response = await view.fetch(HOME_PAYLOAD);
    if (!response.ok) throw new Error(`${HOME_PAYLOAD}: ${response.status}`);
    // A missing payload is answered with a whole document, which is no JSON.
    let payload;
    try {
      payload = JSON.parse(await response.text());
    } catch {
      payload = null;
    }
    if (typeof payload?.title !== "string" || typeof payload?.body !== "string") {
      throw new Error(`${HOME_PAYLOAD}: not a page payload`);
    }
    homePage = { title: payload.title, body: payload.body };
    return homePage;
  }

  function showHome() {
    stopHome?.();
    doc.body.innerHTML = homePage.body;
    doc.title = homePage.title;
    view.scrollTo(0, 0);
    stopHome = startHomePage(doc);
    // As on a fresh load: the keyboard (and a screen reader) land in the field.
    doc.getElementById(PROMPT_FIELD_ID)?.focus({ preventScroll: true });
  }

  function showAbout() {
    if (!stopHome) return;
    stopHome();
    stopHome = null;
    doc.body.replaceChildren(...aboutNodes);
    doc.title = aboutTitle;
  }

  link.addEventListener("click", async (event) => {
    if (!isPlainActivation(event)) return;
    event.preventDefault();
    if (switching) return;
    switching = true;
    try {
      await loadHomePage();
    } catch {
      // Without the payload, an ordinary navigation still gets the user home.
      view.location.assign(link.href);
      return;
    } finally {
      switching = false;
    }
    view.history.pushState({ tidewispPage: "home" }, "", HOME_PATH);
    showHome();
  });

  keepTabInPage(doc);
  view.history.replaceState({ tidewispPage: "about" }, "");
  view.addEventListener("popstate", (event) => {
    if (event.state?.tidewispPage === "home" && homePage !== null) showHome();
    else showAbout();
  });
}

// Only when about.html loads this very file.
if (isPageEntry(import.meta.url)) {
  startAboutPage();
}
