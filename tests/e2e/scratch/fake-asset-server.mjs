#!/usr/bin/env node
import http from 'node:http'; import fs from 'node:fs'; import path from 'node:path';
const root = process.env.FAKE_ROOT ?? path.join(path.dirname(new URL(import.meta.url).pathname), 'out');
const types = { html: 'text/html', txt: 'text/plain', js: 'text/javascript', css: 'text/css', png: 'image/png', gif: 'image/gif', mp3: 'audio/mpeg', woff2: 'font/woff2', svg: 'image/svg+xml' };
const inject = process.env.FAKE_INJECT;
const server = http.createServer((req, res) => {
  let p = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/\/$/, '').slice(1) || 'index.html';
  let file;
  for (const c of [p, p + '.html', p + '/index.html', 'index.html']) { const f = path.join(root, c); if (fs.existsSync(f) && fs.statSync(f).isFile()) { file = f; break; } }
  let body = fs.readFileSync(file);
  if (inject && file.endsWith('.html')) body = Buffer.from(body.toString().replace('<head>', `<head><script>Object.defineProperty(window,'tidewispSettings',{value:Object.freeze(${inject})})</script>`));
  res.writeHead(200, { 'content-type': types[path.extname(file).slice(1)] ?? 'text/html' }); res.end(body);
});
server.listen(Number(process.argv[3] ?? 0), '127.0.0.1', () => console.log(`http://127.0.0.1:${server.address().port}/`));
