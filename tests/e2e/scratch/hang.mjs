import { launchWebKit } from '../engines.mjs';
import { stopAll } from '../harness.mjs';
import { startMockService } from '../mock-service.mjs';
import { writeFileSync } from 'node:fs';
const mock = await startMockService();
const t0 = Date.now();
const log = (...a) => console.log(((Date.now() - t0) / 1000).toFixed(1), ...a);
let page;
const guard = setTimeout(async () => { log('HUNG'); writeFileSync('/tmp/e2e_hang_out.txt', page.driverProcess.output); log(mock.requests.slice(-5).map(r => r.method + ' ' + r.path)); process.exit(3); }, 150000);
try {
  page = await launchWebKit({ mockUrl: mock.url });
  log('session');
  for (let i = 0; i < 8; i++) {
    await page.goto('/'); log('goto /');
    await page.type('#chatSubmit', 'sent with enter ' + i); log('typed');
    await page.pressEnter('#chatSubmit'); log('enter');
    await page.waitFor(() => document.querySelector('#siteGrid .flex-col-reverse').children.length >= 2); log('reply');
    await page.type('#chatSubmit', '   '); await page.pressEnter('#chatSubmit'); log('spaces');
    await page.waitFor(() => document.querySelector('#siteGrid .flex-col-reverse').children.length >= 4); log('reply2');
  }
} catch (e) { log(e); }
clearTimeout(guard);
await mock.close(); await stopAll();
