// The real app, in WebKitGTK, driven through WebKitWebDriver under a virtual display.
import { defineEngineSuite } from './cases.mjs';
import { launchWebKit } from './engines.mjs';

defineEngineSuite('WebKit (the app)', launchWebKit, { inApp: true });
