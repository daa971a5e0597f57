// The chat panel: attaches to the panel tree already in the document, keeps the conversation
// (`convo`, newest first) and renders one bubble per entry above the prompt form. For assistive
// technology the list is a log that reads oldest first, each bubble names its sender, the log is
// busy while replies are pending, and each reply is announced as it arrives.

export const PERSONA_TAG = "wrenna";
const USER_TAG = "user";
const BUBBLE_CLASSES = "inline-flex rounded-md p-4 m-2 max-w-80 md:max-w-prose";
const PERSONA_BUBBLE_CLASSES = "self-start text-white bg-blue-700";
const USER_BUBBLE_CLASSES = "self-end text-white bg-green-600";
export const SENDER_NAMES = { [PERSONA_TAG]: "Wrenna", [USER_TAG]: "You" };

// GTK's emoji picker puts U+FE0F after every emoji, also after those shown as emoji anyway. No
// installed font has a variant for such a pair, so WebKitGTK draws nothing for it; without the
// selector the emoji shows in colour. Selectors that choose the emoji form of a text symbol
// (such as U+2764 U+FE0F) stay.
const REDUNDANT_EMOJI_SELECTOR = /(\p{Emoji_Presentation})\uFE0F/gu;

export function withoutRedundantEmojiSelectors(text) {
  return text.replace(REDUNDANT_EMOJI_SELECTOR, "$1");
}

// One rendered message; the text goes in as text, never as markup. A screen reader hears who
// wrote it: the bubble is an article named after its sender.
export function MessageBubble(doc, { content, poster }) {
  const bubble = doc.createElement("div");
  const fromPersona = poster === PERSONA_TAG;
  bubble.className = `${BUBBLE_CLASSES} ${fromPersona ? PERSONA_BUBBLE_CLASSES : USER_BUBBLE_CLASSES}`;
  bubble.setAttribute("role", "article");
  bubble.setAttribute("aria-label", SENDER_NAMES[fromPersona ? PERSONA_TAG : USER_TAG]);
  const text = doc.createElement("p");
  text.className = "break-words overflow-hidden";
  text.textContent = withoutRedundantEmojiSelectors(content);
  bubble.append(text);
  return bubble;
}

// The heading, the prompt field and the send button; runs the send on every submission.
export function ChatForm(form, { alterConvo, askPersona, newEntryID }) {
  const field = form.querySelector("#chatSubmit");
  const heading = form.querySelector("label > p");

  function send() {
    const prompt = field.value;
    if (prompt === "") throw new Error("Empty Prompt");
    const entry = { ID: newEntryID(), message: prompt, poster: USER_TAG };
    alterConvo((current) => [entry, ...current]);
    const reply = askPersona(prompt);
    field.value = "";
    reply.then((text) => {
      // Identifier made on arrival; if it fails, the reply is dropped and the page reports it.
      const answer = { ID: newEntryID(), message: text, poster: PERSONA_TAG };
      alterConvo((current) => [answer, ...current]);
    });
  }

  // Picked emoji must show in the field itself; the caret stays after the same character.
  function onInput() {
    const value = field.value;
    const shown = withoutRedundantEmojiSelectors(value);
    if (shown === value) return;
    const caret = withoutRedundantEmojiSelectors(value.slice(0, field.selectionEnd ?? value.length)).length;
    field.value = shown;
    field.setSelectionRange(caret, caret);
  }

  function onSubmit(event) {
    // The form itself never submits: sending must not reload or navigate the page.
    event.preventDefault();
    try {
      send();
    } catch (error) {
      console.error(error);
    } finally {
      // A click on "Go!" leaves the focus on the button; the next question goes to the field.
      field.focus({ preventScroll: true });
    }
  }

  form.addEventListener("submit", onSubmit);
  field.addEventListener("input", onInput);
  return {
    showConvo(convo) {
      heading.className = convo.length === 0 ? "text-3xl" : "hidden";
    },
    detach() {
      form.removeEventListener("submit", onSubmit);
      field.removeEventListener("input", onInput);
    },
  };
}

// Owns `convo`; every change goes through `alterConvo`, whose update function receives the list
// current at that moment, so replies and sends that interleave never overwrite one another.
// `announce` is handed the sentence that tells of each reply as it arrives.
export function ChatPanel(panel, { askPersona, newEntryID, announce = () => {} }) {
  const doc = panel.ownerDocument;
  const list = panel.firstElementChild;
  const form = panel.querySelector("form");
  const bubbles = new Map();
  let convo = [];
  let attached = true;
  let pendingReplies = 0;

  function render() {
    // Bubbles are keyed by ID: existing ones stay in place, a new entry gets one new bubble. The
    // document holds them oldest first, the order a screen reader reads in; each bubble's flex
    // order (the reversed column draws the lowest at the bottom) puts the newest at the bottom.
    let cursor = list.firstChild;
    for (let index = convo.length - 1; index >= 0; index--) {
      const entry = convo[index];
      let bubble = bubbles.get(entry.ID);
      if (!bubble) {
        bubble = MessageBubble(doc, { content: entry.message, poster: entry.poster });
        bubble.style.order = String(-bubbles.size);
        bubbles.set(entry.ID, bubble);
        if (entry.poster === PERSONA_TAG) announce(`${SENDER_NAMES[PERSONA_TAG]}: ${bubble.textContent}`);
      }
      if (bubble === cursor) cursor = cursor.nextSibling;
      else list.insertBefore(bubble, cursor);
    }
    // A Tab stop of its own once there is something to read and scroll; empty, it has no height.
    if (convo.length > 0) list.tabIndex = 0;
    chatForm.showConvo(convo);
  }

  // While any reply is outstanding the log is busy; nothing visible changes.
  function countPending(change) {
    pendingReplies += change;
    if (pendingReplies > 0) list.setAttribute("aria-busy", "true");
    else list.removeAttribute("aria-busy");
  }

  function askTracked(prompt) {
    const reply = askPersona(prompt);
    countPending(1);
    return Promise.resolve(reply).finally(() => countPending(-1));
  }

  function alterConvo(update) {
    // A reply that arrives after the panel is gone is dropped.
    if (!attached) return;
    convo = update(convo);
    render();
  }

  const chatForm = ChatForm(form, { alterConvo, askPersona: askTracked, newEntryID });
  chatForm.showConvo(convo);

  return {
    get convo() {
      return convo;
    },
    alterConvo,
    detach() {
      attached = false;
      chatForm.detach();
    },
  };
}

// The panel box of the home page: the element around the list and the form row.
export function findChatPanel(doc) {
  return doc.getElementById("chatSubmit")?.closest("form")?.parentElement?.parentElement ?? null;
}
