// Wrenna: the persona instruction, the model handle built from the shell's settings, and
// askPersona, which turns one prompt into one reply and never fails.

import { offerApiKeyDialog } from "./key-offer.js";
import { GoogleGenerativeAI } from "./model-client.js";
import { DEFAULT_MODEL, readSettings } from "./settings.js";

// A reply that has not arrived by then never will: the apology is better than silence.
export const REPLY_TIMEOUT_MS = 120_000;
export const FALLBACK_REPLY = "Sowwy, I made a oopsie woopsie :3";
export const PERSONA_INSTRUCTION = [
  "Your responses need to be 512 characters or less. Your name is Wrenna. ",
  "    You are friendly, fun, positive, and make light hearted conversations. ",
  "    You also love Salmon - not to eat, but a fascination with the species, and the color orange. ",
  "    You enjoy asking questions and using lots of emojis. ",
  "    You have peach colored hair and eyes and wear a orange colored salmon hoodie/dress.",
].join("\n");

// `currentKey` gives the key for each request: the shell may hand the page a new key at any time
// (tidewispSetApiKey), and the next prompt uses it. `onNoKey` runs for a prompt sent without a
// key (the reply is still the apology). `timeoutMs` is for tests only; the page always uses
// REPLY_TIMEOUT_MS.
export function makeAskPersona(
  { apiKey, model: modelName = DEFAULT_MODEL, apiBaseUrl },
  { timeoutMs = REPLY_TIMEOUT_MS, currentKey = () => apiKey, onNoKey = () => {} } = {},
) {
  // One model handle per key, made again only when the key changed.
  let handle = null;
  let handleKey;
  function modelFor(key) {
    if (handle === null || key !== handleKey) {
      handle = new GoogleGenerativeAI(key).getGenerativeModel(
        { model: modelName, systemInstruction: PERSONA_INSTRUCTION },
        { baseUrl: apiBaseUrl, timeout: timeoutMs },
      );
      handleKey = key;
    }
    return handle;
  }
  // Each prompt travels alone; any failure becomes the apology and is otherwise dropped.
  return async function askPersona(prompt) {
    const key = currentKey();
    if (key === "") onNoKey();
    try {
      const result = await modelFor(key).generateContent(prompt);
      return result.response.text();
    } catch {
      return FALLBACK_REPLY;
    }
  };
}

export const askPersona = makeAskPersona(readSettings(), {
  currentKey: () => readSettings().apiKey,
  onNoKey: () => offerApiKeyDialog(),
});
