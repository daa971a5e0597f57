import { launchWebKit } from '../engines.mjs';
import { stopAll } from '../harness.mjs';
import { startMockService } from '../mock-service.mjs';
const mock = await startMockService();
const t0 = Date.now();
const log = (...a) => console.log(((Date.now() - t0) / 1000).toFixed(1), ...a);
try {
  const page = await launchWebKit({ mockUrl: mock.url });
  log('session');
  for (let i = 0; i < 4; i++) {
    await page.goto('/'); log('goto /');
    await page.clearConsole(); log('clear');
    await page.click('#siteGrid form button[type="submit"]'); log('click');
    await page.pressEnter('#chatSubmit'); log('enter');
    log(await page.consoleErrors());
  }
} catch (e) { log(e); }
await mock.close(); await stopAll();
