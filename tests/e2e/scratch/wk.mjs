import { startXvfb, startWebKitWebDriver, stopAll } from '/work/wt/e2e/tests/e2e/harness.mjs';
import wd from 'selenium-webdriver';
import httpMod from 'selenium-webdriver/http/index.js';
try {
  const display = await startXvfb();
  console.log('display', display);
  const drv = await startWebKitWebDriver({...process.env, DISPLAY: display});
  console.log('driver', drv.url);
  const caps = new wd.Capabilities({ 'webkitgtk:browserOptions': { binary: '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser', args: [] } });
  const t0 = Date.now();
  const driver = wd.WebDriver.createSession(new httpMod.Executor(new httpMod.HttpClient(drv.url)), caps);
  console.log((await driver.getCapabilities()).serialize ? 'ok' : 'x', Date.now()-t0);
  await driver.manage().setTimeouts({ pageLoad: 20000 });
  await driver.get('data:text/html,<h1>hi</h1><input id=x>');
  console.log(await driver.executeScript('return document.title + location.href + innerWidth + "x" + innerHeight'));
  console.log(await driver.executeScript('return (async () => { await new Promise(r=>setTimeout(r,100)); return 42; })()'));
  await driver.findElement(wd.By.css('#x')).sendKeys('a "q" \\ 😀 é');
  console.log(await driver.executeScript('return document.querySelector("#x").value'));
  await driver.quit();
} catch (e) { console.error('ERR', e); }
await stopAll();
