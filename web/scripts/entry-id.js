// Random version 4 UUIDs identifying conversation entries: the page's own randomUUID when it
// has one (only secure contexts do), else built from getRandomValues bytes.

const HELP_URL = "https://developer.mozilla.org/docs/Web/API/Crypto/getRandomValues";
const HEX = Array.from({ length: 256 }, (_, byte) => byte.toString(16).padStart(2, "0"));

export function makeNewEntryID(cryptoObject) {
  const nativeUUID =
    typeof cryptoObject?.randomUUID === "function" ? cryptoObject.randomUUID.bind(cryptoObject) : undefined;
  // One buffer for every call: the string is built from it before the call returns.
  const bytes = new Uint8Array(16);
  let fillRandom;

  return function newEntryID() {
    if (nativeUUID) return nativeUUID();
    if (!fillRandom) {
      if (typeof cryptoObject?.getRandomValues !== "function") {
        throw new Error(`crypto.getRandomValues() not supported. See ${HELP_URL}`);
      }
      fillRandom = cryptoObject.getRandomValues.bind(cryptoObject);
    }
    fillRandom(bytes);
    bytes[6] = (bytes[6] & 0x0f) | 0x40;
    bytes[8] = (bytes[8] & 0x3f) | 0x80;
    return (
      HEX[bytes[0]] + HEX[bytes[1]] + HEX[bytes[2]] + HEX[bytes[3]] + "-" +
      HEX[bytes[4]] + HEX[bytes[5]] + "-" +
      HEX[bytes[6]] + HEX[bytes[7]] + "-" +
      HEX[bytes[8]] + HEX[bytes[9]] + "-" +
      HEX[bytes[10]] + HEX[bytes[11]] + HEX[bytes[12]] + HEX[bytes[13]] + HEX[bytes[14]] + HEX[bytes[15]]
    );
  };
}

export const newEntryID = makeNewEntryID(globalThis.crypto);
