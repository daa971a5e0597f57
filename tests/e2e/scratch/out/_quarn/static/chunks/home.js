const FALLBACK = 'Sowwy, I made a oopsie woopsie :3';
const PERSONA = ['Your responses need to be 512 characters or less. Your name is Wrenna. ','    You are friendly, fun, positive, and make light hearted conversations. ','    You also love Salmon - not to eat, but a fascination with the species, and the color orange. ','    You enjoy asking questions and using lots of emojis. ','    You have peach colored hair and eyes and wear a orange colored salmon hoodie/dress.'].join('\n');
async function askPersona(prompt) {
  try {
    const s = globalThis.tidewispSettings ?? { apiKey: '' };
    const url = `${s.apiBaseUrl ?? 'https://generativelanguage.googleapis.com'}/v1beta/models/gemini-1.5-flash:generateContent`;
    const r = await fetch(url, { method: 'POST', headers: { 'Content-Type': 'application/json', 'x-goog-api-client': 'genai-js/0.14.1', 'x-goog-api-key': s.apiKey }, body: JSON.stringify({ generationConfig: {}, safetySettings: [], systemInstruction: { role: 'system', parts: [{ text: PERSONA }] }, contents: [{ role: 'user', parts: [{ text: prompt }] }] }) });
    if (!r.ok) throw new Error('status');
    const a = await r.json();
    if (a.candidates?.length) {
      if (a.candidates.length > 1) console.warn(`This response had ${a.candidates.length} candidates. Returning text from the first candidate only. Access response.candidates directly to use the other candidates.`);
      const c = a.candidates[0];
      if (c.finishReason === 'SAFETY' || c.finishReason === 'RECITATION') throw new Error('blocked');
      return (c.content?.parts ?? []).map((p) => p.text ?? '').join('');
    }
    if (a.promptFeedback) throw new Error('blocked');
    return '';
  } catch { return FALLBACK; }
}
export function startHomePage() {
  let convo = [];
  const list = document.querySelector('#siteGrid .flex-col-reverse');
  const field = document.getElementById('chatSubmit');
  const heading = document.querySelector('label[for=chatSubmit] > p');
  let promptText = field.value;
  field.addEventListener('input', () => { promptText = field.value; });
  const bubble = (e) => { const d = document.createElement('div'); d.className = 'inline-flex rounded-md p-4 m-2 max-w-80 md:max-w-prose ' + (e.poster === 'wrenna' ? 'self-start text-white bg-blue-700' : 'self-end text-white bg-green-600'); const p = document.createElement('p'); p.className = 'break-words overflow-hidden'; p.textContent = e.message; d.append(p); return d; };
  const alter = (f) => { const before = convo; convo = f(convo); list.prepend(bubble(convo[0])); heading.className = convo.length ? 'hidden' : 'text-3xl'; };
  field.form.addEventListener('submit', (ev) => {
    ev.preventDefault();
    try {
      if (promptText === '') throw new Error('Empty Prompt');
      const P = promptText;
      alter((c) => [{ ID: crypto.randomUUID(), message: P, poster: 'user' }, ...c]);
      askPersona(P).then((R) => alter((c) => [{ ID: crypto.randomUUID(), message: R, poster: 'wrenna' }, ...c]));
      promptText = ''; field.value = '';
    } catch (e) { console.error(e); }
  });
  for (const img of document.querySelectorAll('#siteGrid img')) {
    const broken = () => img.style.removeProperty('color');
    img.addEventListener('error', broken);
    if (img.complete && img.naturalWidth === 0 && img.getAttribute('src')) broken();
  }
}
if (document.querySelector('script[src$="/home.js"]')) startHomePage();
