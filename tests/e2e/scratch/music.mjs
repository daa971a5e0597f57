import { launchWebKit } from '../engines.mjs';
import { stopAll } from '../harness.mjs';
import { startMockService } from '../mock-service.mjs';
const mock = await startMockService();
try {
  const page = await launchWebKit({ mockUrl: mock.url });
  for (let i = 0; i < 4; i++) {
    await page.goto(i % 2 ? '/about' : '/');
    if (i % 2) { await new Promise(r => setTimeout(r, 500)); continue; }
    await new Promise(r => setTimeout(r, 5000));
    console.log(i, await page.evaluate(() => { const a = document.querySelector('audio'); return { src: a.currentSrc.slice(0,30), err: a.error && [a.error.code, a.error.message], paused: a.paused, t: a.currentTime, rs: a.readyState, ns: a.networkState }; }));
  }
  console.log(page.driverProcess.output.split('\n').filter(l => /loadingFailed|Resource not found|usable/i.test(l)).slice(-40).join('\n'));
} catch (e) { console.error(e); }
await mock.close(); await stopAll();
