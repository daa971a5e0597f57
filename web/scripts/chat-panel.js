// The chat panel: attaches to the panel tree already in the document, keeps the conversation
// (`convo`, newest first) and renders one bubble per entry above the prompt form.

export const PERSONA_TAG = "wrenna";
const USER_TAG = "user";
const BUBBLE_CLASSES = "inline-flex rounded-md p-4 m-2 max-w-80 md:max-w-prose";
const PERSONA_BUBBLE_CLASSES = "self-start text-white bg-blue-700";
const USER_BUBBLE_CLASSES = "self-end text-white bg-green-600";

// GTK's emoji picker puts U+FE0F after every emoji, also after those shown as emoji anyway. No
// installed font has a variant for such a pair, so WebKitGTK draws nothing for it; without the
// selector the emoji shows in colour. Selectors that choose the emoji form of a text symbol
// (such as U+2764 U+FE0F) stay.
const REDUNDANT_EMOJI_SELECTOR = /(\p{Emoji_Presentation})\uFE0F/gu;

export function withoutRedundantEmojiSelectors(text) {
  return text.replace(REDUNDANT_EMOJI_SELECTOR, "$1");
}

// One rendered message; the text goes in as text, never as markup.
export function MessageBubble(doc, { content, poster }) {
  const bubble = doc.createElement("div");
  bubble.className = `${BUBBLE_CLASSES} ${poster === PERSONA_TAG ? PERSONA_BUBBLE_CLASSES : USER_BUBBLE_CLASSES}`;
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
export function ChatPanel(panel, { askPersona, newEntryID }) {
  const doc = panel.ownerDocument;
  const list = panel.firstElementChild;
  const form = panel.querySelector("form");
  const bubbles = new Map();
  let convo = [];
  let attached = true;

  function render() {
    // Bubbles are keyed by ID: existing ones stay in place, a new entry gets one new bubble.
    let cursor = list.firstChild;
    for (const entry of convo) {
      let bubble = bubbles.get(entry.ID);
      if (!bubble) {
        bubble = MessageBubble(doc, { content: entry.message, poster: entry.poster });
        bubbles.set(entry.ID, bubble);
      }
      if (bubble === cursor) cursor = cursor.nextSibling;
      else list.insertBefore(bubble, cursor);
    }
    chatForm.showConvo(convo);
  }

  function alterConvo(update) {
    // A reply that arrives after the panel is gone is dropped.
    if (!attached) return;
    convo = update(convo);
    render();
  }

  const chatForm = ChatForm(form, { alterConvo, askPersona, newEntryID });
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
