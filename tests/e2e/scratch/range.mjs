import { launchWebKit } from '../engines.mjs';
import { stopAll, startAssetServer } from '../harness.mjs';
const assets = await startAssetServer();
process.env.TIDEWISP_E2E_WEBKIT_ORIGIN = assets.url;
try {
  const page = await launchWebKit({ mockUrl: 'http://127.0.0.1:9' });
  await page.goto('/about');
  for (const src of ['/brooksong.mp3', process.argv[2]].filter(Boolean)) {
    await page.evaluate((s) => { document.body.insertAdjacentHTML('beforeend', `<audio id=x src="${s}"></audio>`); document.getElementById('x').play().catch(()=>{}); }, src);
    await new Promise(r => setTimeout(r, 5000));
    console.log(src, await page.evaluate(() => { const a = document.getElementById('x'); const r = { err: a.error && a.error.code, paused: a.paused, t: a.currentTime, dur: a.duration }; a.remove(); return r; }));
  }
  console.log(page.engineLog(/FormatError|loadingFailed/));
} catch (e) { console.log(String(e).slice(0, 500)); }
await stopAll();
