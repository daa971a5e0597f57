// Settings handed to the page by the native shell: the service key and an optional base address.
//
// The shell defines a frozen global `tidewispSettings` = {apiKey, apiBaseUrl?} before any page
// script runs. Opened in a plain browser there is none: an empty key and the public endpoint.
//
// `apiBaseUrl` is an absolute http(s) address: scheme, host, optional port and optional path
// prefix, with or without a trailing slash (e.g. "http://127.0.0.1:8089"). Only trailing slashes
// are dropped, so the request path can be appended as "/v1beta/...".

export const PUBLIC_ENDPOINT = "https://generativelanguage.googleapis.com";

export function readSettings(scope = globalThis) {
  const given = scope.tidewispSettings;
  const apiKey = typeof given?.apiKey === "string" ? given.apiKey : "";
  const customBase = typeof given?.apiBaseUrl === "string" ? given.apiBaseUrl.replace(/\/+$/, "") : "";
  return { apiKey, apiBaseUrl: customBase !== "" ? customBase : PUBLIC_ENDPOINT };
}
