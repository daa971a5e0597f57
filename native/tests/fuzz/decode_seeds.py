"""Seeds for fuzz_decode: each file is the decoded size (2 bytes, little-endian) then a stream,
compressed by libbrotli or made of stored meta-blocks the way the bundle generator writes them."""
import os
import random
import sys

import brotli


def stored(content: bytes, block: int) -> bytes:
    bits = []

    def write(value, count):
        bits.extend((value >> i) & 1 for i in range(count))

    def pad():
        while len(bits) % 8:
            bits.append(0)

    write(1, 1)
    write(5, 3)
    out = bytearray()
    for offset in range(0, len(content), block):
        chunk = content[offset:offset + block]
        nibbles = 4
        while nibbles < 6 and (len(chunk) - 1) >> (4 * nibbles):
            nibbles += 1
        write(0, 1)
        write(nibbles - 4, 2)
        write(len(chunk) - 1, 4 * nibbles)
        write(1, 1)
        pad()
        out += bytes(sum(b << i for i, b in enumerate(bits[k:k + 8])) for k in range(0, len(bits), 8))
        bits.clear()
        out += chunk
    write(1, 1)
    write(1, 1)
    pad()
    out += bytes(sum(b << i for i, b in enumerate(bits[k:k + 8])) for k in range(0, len(bits), 8))
    return bytes(out)


random.seed(3)
noise = bytes(random.getrandbits(8) for _ in range(3000))
text = b"const x = document.getElementById('siteGrid');\n" * 40
seeds = [
    (noise, stored(noise, 1000)),
    (noise[:10], stored(noise[:10], 1000)),
    (b"", stored(b"", 1000)),
    (text, brotli.compress(text, lgwin=22)),
    (noise, brotli.compress(noise, lgwin=22)),
]
for i, (content, stream) in enumerate(seeds):
    with open(os.path.join(sys.argv[1], f"seed{i}"), "wb") as f:
        f.write(len(content).to_bytes(2, "little") + stream)
