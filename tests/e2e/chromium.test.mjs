// The front end in Chromium, served by the asset server from the embedded bundle.
import { defineEngineSuite } from './cases.mjs';
import { launchChromium } from './engines.mjs';

defineEngineSuite('Chromium', launchChromium);
