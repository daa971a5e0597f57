// Keeps Tab and Shift+Tab inside the page: from the last stop Tab goes on to the first, and
// Shift+Tab from the first back to the last. Past either end the web view would hand the focus
// to the window around it, a stop with nothing to see or read.

const TAB_STOPS =
  'a[href], button:not([disabled]), input:not([disabled]):not([type="hidden"]), select:not([disabled]), ' +
  'textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

// The page's Tab stops in order (all of them have tabindex 0 or none): those that are shown.
export function tabStops(doc) {
  return [...doc.querySelectorAll(TAB_STOPS)].filter(
    (element) => element.tabIndex >= 0 && element.getClientRects().length > 0,
  );
}

// Returns a function that lets Tab leave the page again.
export function keepTabInPage(doc = document) {
  function onKeyDown(event) {
    // Shift+Tab comes as ISO_Left_Tab on X11, which some engines name by its code alone.
    const tab = event.key === "Tab" || event.keyCode === 9;
    if (!tab || event.defaultPrevented || event.ctrlKey || event.altKey || event.metaKey) return;
    const stops = tabStops(doc);
    const edge = event.shiftKey ? stops[0] : stops.at(-1);
    if (!edge || doc.activeElement !== edge) return;
    event.preventDefault();
    (event.shiftKey ? stops.at(-1) : stops[0]).focus();
  }
  doc.addEventListener("keydown", onKeyDown);
  return () => doc.removeEventListener("keydown", onKeyDown);
}
