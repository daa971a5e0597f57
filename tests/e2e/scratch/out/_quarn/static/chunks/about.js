import { startHomePage } from './home.js';
document.querySelector('a[href="/"]').addEventListener('click', async (ev) => {
  if (ev.button !== 0 || ev.ctrlKey || ev.shiftKey || ev.altKey || ev.metaKey) return;
  ev.preventDefault();
  const html = await (await fetch('/index.txt')).text();
  history.pushState({}, '', '/');
  document.body.innerHTML = html;
  startHomePage();
});
addEventListener('popstate', () => location.reload());
