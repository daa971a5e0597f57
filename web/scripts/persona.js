// Wrenna: the persona instruction, the model handle built from the shell's settings, and
// askPersona, which turns one prompt into one reply and never fails.

import { GoogleGenerativeAI } from "./model-client.js";
import { readSettings } from "./settings.js";

export const MODEL_NAME = "gemini-1.5-flash";
export const FALLBACK_REPLY = "Sowwy, I made a oopsie woopsie :3";
export const PERSONA_INSTRUCTION = [
  "Your responses need to be 512 characters or less. Your name is Wrenna. ",
  "    You are friendly, fun, positive, and make light hearted conversations. ",
  "    You also love Salmon - not to eat, but a fascination with the species, and the color orange. ",
  "    You enjoy asking questions and using lots of emojis. ",
  "    You have peach colored hair and eyes and wear a orange colored salmon hoodie/dress.",
].join("\n");

export function makeAskPersona({ apiKey, apiBaseUrl }) {
  const model = new GoogleGenerativeAI(apiKey).getGenerativeModel(
    { model: MODEL_NAME, systemInstruction: PERSONA_INSTRUCTION },
    { baseUrl: apiBaseUrl },
  );
  // Each prompt travels alone; any failure becomes the apology and is otherwise dropped.
  return async function askPersona(prompt) {
    try {
      const result = await model.generateContent(prompt);
      return result.response.text();
    } catch {
      return FALLBACK_REPLY;
    }
  };
}

export const askPersona = makeAskPersona(readSettings());
