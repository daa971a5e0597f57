import { launchWebKit } from '../engines.mjs';
import { stopAll } from '../harness.mjs';
import { startMockService } from '../mock-service.mjs';
const mock = await startMockService();
const t0 = Date.now();
const log = (...a) => console.log(((Date.now() - t0) / 1000).toFixed(1), ...a);
const mode = process.argv[2];
try {
  const page = await launchWebKit({ mockUrl: mock.url });
  log('session');
  for (let i = 0; i < 25; i++) {
    if (mode === 'reload') await page.goto('/');
    else if (mode === 'about') { await page.goto('/about'); await page.click('a[href="/"]'); }
    else if (mode === 'stay') { if (i === 0) await page.goto('/'); }
    await new Promise(r => setTimeout(r, 2500));
    log(i, JSON.stringify(await page.evaluate(() => { const a = document.querySelector('audio'); return a && { src: a.currentSrc.slice(0, 12), err: a.error && a.error.code, paused: a.paused, t: Math.round(a.currentTime * 10) / 10 }; })));
  }
} catch (e) { log(String(e).slice(0, 300)); }
await mock.close(); await stopAll();
