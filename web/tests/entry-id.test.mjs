// Entry identifiers: version 4 UUID form from the native generator and from random bytes.

import { test } from "node:test";
import assert from "node:assert/strict";
import { makeNewEntryID, newEntryID } from "../scripts/entry-id.js";

const UUID_V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

// A crypto object offering only getRandomValues, filling with `fill` or real randomness.
function bytesOnly(fill) {
  return {
    getRandomValues(array) {
      return fill ? array.fill(fill()) : crypto.getRandomValues(array);
    },
  };
}

test("identifiers have the v4 form and differ, with and without the native generator", () => {
  for (const generate of [newEntryID, makeNewEntryID(bytesOnly())]) {
    const seen = new Set();
    for (let i = 0; i < 2000; i++) {
      const id = generate();
      assert.match(id, UUID_V4);
      seen.add(id);
    }
    assert.equal(seen.size, 2000);
  }
});

test("the native generator is preferred when present", () => {
  const generate = makeNewEntryID({ randomUUID: () => "native", getRandomValues: () => assert.fail("not used") });
  assert.equal(generate(), "native");
});

test("version and variant bits over extreme bytes", () => {
  assert.equal(makeNewEntryID(bytesOnly(() => 0x00))(), "00000000-0000-4000-8000-000000000000");
  assert.equal(makeNewEntryID(bytesOnly(() => 0xff))(), "ffffffff-ffff-4fff-bfff-ffffffffffff");
  const counting = {
    getRandomValues(array) {
      array.forEach((_, i) => (array[i] = i * 17));
    },
  };
  assert.equal(makeNewEntryID(counting)(), "00112233-4455-4677-8899-aabbccddeeff");
});

test("the shared buffer is refilled on every call", () => {
  let next = 0;
  const generate = makeNewEntryID(bytesOnly(() => next++));
  assert.equal(generate(), "00000000-0000-4000-8000-000000000000");
  assert.equal(generate(), "01010101-0101-4101-8101-010101010101");
});

test("without any random source: a clear error, and a later call looks again", () => {
  const cryptoObject = {};
  const generate = makeNewEntryID(cryptoObject);
  assert.throws(generate, (error) => /^crypto\.getRandomValues\(\) not supported\. See https:\/\/\S+$/.test(error.message));
  assert.throws(() => makeNewEntryID(undefined)(), /not supported/);
  cryptoObject.getRandomValues = bytesOnly(() => 0).getRandomValues;
  assert.equal(generate(), "00000000-0000-4000-8000-000000000000");
});
