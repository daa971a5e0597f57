// The three ways to show the same front end: the app itself, WebKit's MiniBrowser and Debian's
// Chromium in app mode (both on tidewisp-asset-server). Each starts with a profile folder of its
// own and is read through its own debugging channel once the page has loaded.
import { mkdirSync } from "node:fs";
import { attachDevTools, attachWebDriver, attachWebKitInspector } from "./page-readers.mjs";
import { freePort, launch } from "./processes.mjs";

export const MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";
export const CHROMIUM = "/usr/bin/chromium";

function profileEnv(baseEnv, profile) {
  for (const sub of ["data", "cache", "config"]) mkdirSync(`${profile}/${sub}`, { recursive: true });
  return {
    ...baseEnv,
    XDG_DATA_HOME: `${profile}/data`,
    XDG_CACHE_HOME: `${profile}/cache`,
    XDG_CONFIG_HOME: `${profile}/config`,
  };
}

// The app, from `binary`, with `variantEnv` on top of the usual environment.
function appContender(key, name, binary, variantEnv, baseEnv) {
  return {
    key,
    name,
    // `trace`: a trace file (timeline.mjs) for the app's start-up milestones.
    async start(profile, extraEnv = {}, { trace } = {}) {
      const inspectorPort = await freePort();
      const env = {
        ...profileEnv(baseEnv, profile),
        ...variantEnv,
        ...extraEnv,
        ...(trace?.env ?? {}),
        TIDEWISP_AUTOMATION: "true",
        WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${inspectorPort}`,
      };
      const handle = launch(binary, [], { env, extraFds: trace ? [trace.fd] : [] });
      return { handle, attach: () => attachWebDriver(inspectorPort, env) };
    },
  };
}

// `sameRenderer` is filled in once the app has told which renderer it chose on this machine
// (its start-up trace), so that MiniBrowser runs with the same one. `variant` ({binary, env}),
// when given, adds a second build or setting of the app side by side, for trying a change.
export function contenders({ appBinary, serverUrl, baseEnv, sameRenderer = {}, variant = null }) {
  return [
    appContender("app", "Tidewisp (the app)", appBinary, {}, baseEnv),
    ...(variant ? [appContender("variant", `Variant: ${variant.label}`, variant.binary, variant.env, baseEnv)] : []),
    {
      key: "minibrowser",
      name: "MiniBrowser + asset server",
      async start(profile) {
        const inspectorPort = await freePort();
        const env = { ...profileEnv(baseEnv, profile), ...sameRenderer, WEBKIT_INSPECTOR_HTTP_SERVER: `127.0.0.1:${inspectorPort}` };
        // The app's own engine settings: sandbox on, music allowed to start by itself.
        const args = ["--enable-sandbox", "--autoplay-policy=allow", "--enable-developer-extras=true", serverUrl];
        const handle = launch(MINIBROWSER, args, { env });
        return { handle, attach: () => attachWebKitInspector(inspectorPort, serverUrl) };
      },
    },
    {
      key: "chromium",
      name: "Chromium --app + asset server",
      async start(profile) {
        const env = profileEnv(baseEnv, profile);
        const userDataDir = `${profile}/chromium`;
        const args = [
          `--app=${serverUrl}`,
          `--user-data-dir=${userDataDir}`,
          "--remote-debugging-port=0",
          "--disable-background-networking",
          "--disable-component-update",
          "--disable-sync",
          "--no-first-run",
          "--autoplay-policy=no-user-gesture-required",
          "--window-size=800,600",
        ];
        if (process.getuid?.() === 0) args.unshift("--no-sandbox");
        const handle = launch(CHROMIUM, args, { env });
        return { handle, marker: userDataDir, attach: () => attachDevTools(userDataDir, serverUrl) };
      },
    },
  ];
}
