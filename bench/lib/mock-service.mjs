// A stand-in for the generative language service that answers every generateContent request at
// once with a short text reply, so the chat timings hold the app's own work only.
import http from "node:http";

const CORS = {
  "Access-Control-Allow-Origin": "*",
  "Access-Control-Allow-Methods": "POST, OPTIONS",
  "Access-Control-Allow-Headers": "content-type, x-goog-api-client, x-goog-api-key",
  "Access-Control-Max-Age": "600",
};

export function startMockService() {
  let requests = 0;
  const server = http.createServer((request, response) => {
    if (request.method === "OPTIONS") {
      response.writeHead(204, CORS);
      response.end();
      return;
    }
    request.resume();
    request.on("end", () => {
      requests += 1;
      const body = JSON.stringify({
        candidates: [{ content: { role: "model", parts: [{ text: `Reply number ${requests}, right away.` }] }, finishReason: "STOP", index: 0 }],
      });
      response.writeHead(200, { ...CORS, "Content-Type": "application/json" });
      response.end(body);
    });
  });
  return new Promise((resolve) => {
    server.listen(0, "127.0.0.1", () => {
      resolve({
        url: `http://127.0.0.1:${server.address().port}`,
        requests: () => requests,
        close: () => new Promise((done) => server.close(done)),
      });
    });
  });
}
