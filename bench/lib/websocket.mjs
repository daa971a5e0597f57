// A minimal WebSocket client (text frames only) for the two debugging protocols the benchmark
// reads pages through; Node 18 and 20 have no WebSocket without flags.
import { randomBytes } from "node:crypto";
import net from "node:net";

export function openWebSocket(url, { timeoutMs = 10000 } = {}) {
  const { hostname, port, pathname, search } = new URL(url);
  return new Promise((resolve, reject) => {
    const socket = net.connect(Number(port), hostname);
    const timer = setTimeout(() => {
      socket.destroy();
      reject(new Error(`WebSocket ${url}: no handshake within ${timeoutMs} ms`));
    }, timeoutMs);
    let buffer = Buffer.alloc(0);
    let open = false;
    const listeners = new Set();
    const early = []; // messages that came with the handshake, before anyone listened
    const connection = {
      send(text) {
        const payload = Buffer.from(text);
        const mask = randomBytes(4);
        let header;
        if (payload.length < 126) {
          header = Buffer.from([0x81, 0x80 | payload.length]);
        } else if (payload.length < 65536) {
          header = Buffer.alloc(4);
          header.writeUInt8(0x81, 0);
          header.writeUInt8(0x80 | 126, 1);
          header.writeUInt16BE(payload.length, 2);
        } else {
          header = Buffer.alloc(10);
          header.writeUInt8(0x81, 0);
          header.writeUInt8(0x80 | 127, 1);
          header.writeBigUInt64BE(BigInt(payload.length), 2);
        }
        const masked = Buffer.alloc(payload.length);
        for (let i = 0; i < payload.length; i++) masked[i] = payload[i] ^ mask[i % 4];
        socket.write(Buffer.concat([header, mask, masked]));
      },
      onMessage(listener) {
        listeners.add(listener);
        for (const text of early.splice(0)) listener(text);
        return () => listeners.delete(listener);
      },
      close() {
        socket.destroy();
      },
    };
    let fragments = [];
    function readFrames() {
      for (;;) {
        if (buffer.length < 2) return;
        const opcode = buffer[0] & 0x0f;
        const final = (buffer[0] & 0x80) !== 0;
        let length = buffer[1] & 0x7f;
        let offset = 2;
        if (length === 126) {
          if (buffer.length < 4) return;
          length = buffer.readUInt16BE(2);
          offset = 4;
        } else if (length === 127) {
          if (buffer.length < 10) return;
          length = Number(buffer.readBigUInt64BE(2));
          offset = 10;
        }
        if (buffer.length < offset + length) return;
        const payload = buffer.subarray(offset, offset + length);
        buffer = buffer.subarray(offset + length);
        if (opcode === 0x8) {
          socket.destroy();
          return;
        }
        if (opcode === 0x9) continue; // ping: the peers here never require the pong
        if (opcode === 0x1 || opcode === 0x0) {
          fragments.push(Buffer.from(payload));
          if (final) {
            const text = Buffer.concat(fragments).toString("utf8");
            fragments = [];
            if (listeners.size === 0) early.push(text);
            for (const listener of listeners) listener(text);
          }
        }
      }
    }
    socket.on("connect", () => {
      const key = randomBytes(16).toString("base64");
      socket.write(
        `GET ${pathname}${search} HTTP/1.1\r\nHost: ${hostname}:${port}\r\nUpgrade: websocket\r\n` +
          `Connection: Upgrade\r\nSec-WebSocket-Key: ${key}\r\nSec-WebSocket-Version: 13\r\n\r\n`,
      );
    });
    socket.on("data", (chunk) => {
      buffer = Buffer.concat([buffer, chunk]);
      if (!open) {
        const end = buffer.indexOf("\r\n\r\n");
        if (end < 0) return;
        const head = buffer.subarray(0, end).toString();
        buffer = buffer.subarray(end + 4);
        if (!/^HTTP\/1\.1 101/.test(head)) {
          clearTimeout(timer);
          socket.destroy();
          reject(new Error(`WebSocket ${url}: ${head.split("\r\n")[0]}`));
          return;
        }
        open = true;
        clearTimeout(timer);
        resolve(connection);
      }
      readFrames();
    });
    socket.on("error", (error) => {
      clearTimeout(timer);
      if (!open) reject(error);
    });
  });
}
