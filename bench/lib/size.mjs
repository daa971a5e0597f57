// The app's size against the floor for an app carrying its front end inside: the sum of the
// bundle's compressed streams, as the generator lists them for the assembler.
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync, rmSync, statSync } from "node:fs";

export function measureSize({ appBinary, bundleDir, tempDir }) {
  const result = { binaryBytes: statSync(appBinary).size };
  const stripped = `${tempDir}/tidewisp-stripped`;
  try {
    execFileSync("strip", ["-o", stripped, appBinary]);
    result.strippedBytes = statSync(stripped).size;
  } catch {
    result.strippedBytes = null;
  } finally {
    rmSync(stripped, { force: true });
  }
  const listing = `${bundleDir}/bundle.S`;
  if (existsSync(listing)) {
    const lengths = [...readFileSync(listing, "utf8").matchAll(/\.incbin\s+"[^"]+",\s*\d+,\s*(\d+)/g)];
    result.streams = lengths.length;
    result.streamBytes = lengths.reduce((sum, match) => sum + Number(match[1]), 0);
  } else if (existsSync(`${bundleDir}/bundle.streams`)) {
    result.streams = null;
    result.streamBytes = statSync(`${bundleDir}/bundle.streams`).size;
  }
  return result;
}
