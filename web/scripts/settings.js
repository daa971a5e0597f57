// Settings handed to the page by the native shell: the API key, the model and an optional
// base address.
//
// The shell defines a frozen global `tidewispSettings` = {apiKey, model, apiBaseUrl?} before any
// page script runs; `apiKey` reads the key the shell handed the page last, so read it at each
// use. Opened in a plain browser there is none: an empty key, the default model and the public
// endpoint.
//
// `model` is a model id of 1 to 64 characters from [a-z0-9.-]; anything else means the default,
// `gemini-flash-latest`, the service's alias for its current Flash model.
//
// `apiBaseUrl` is an absolute http(s) address: scheme, host, optional port and optional path
// prefix, with or without a trailing slash (e.g. "http://127.0.0.1:8089"). Only trailing slashes
// are dropped, so the request path can be appended as "/v1beta/...".

export const PUBLIC_ENDPOINT = "https://generativelanguage.googleapis.com";
export const DEFAULT_MODEL = "gemini-flash-latest";

export function isValidModelId(model) {
  return typeof model === "string" && /^[a-z0-9.-]{1,64}$/.test(model);
}

export function readSettings(scope = globalThis) {
  const given = scope.tidewispSettings;
  const apiKey = typeof given?.apiKey === "string" ? given.apiKey : "";
  const customBase = typeof given?.apiBaseUrl === "string" ? given.apiBaseUrl.replace(/\/+$/, "") : "";
  const model = isValidModelId(given?.model) ? given.model : DEFAULT_MODEL;
  return { apiKey, model, apiBaseUrl: customBase !== "" ? customBase : PUBLIC_ENDPOINT };
}
