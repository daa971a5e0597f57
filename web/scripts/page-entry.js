// Tells whether a module is the page's own entry, i.e. loaded by a script element of the
// document rather than imported by another page's script (about.js imports home.js).

export function isPageEntry(moduleUrl, doc = globalThis.document) {
  if (!doc) return false;
  const path = new URL(moduleUrl).pathname;
  return [...doc.scripts].some((script) => script.src !== "" && new URL(script.src).pathname === path);
}
