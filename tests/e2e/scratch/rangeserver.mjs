import http from 'node:http'; import fs from 'node:fs';
const data = fs.readFileSync(process.argv[2]);
const s = http.createServer((req, res) => {
  const m = /bytes=(\d+)-(\d*)/.exec(req.headers.range ?? '');
  console.error('range', req.headers.range);
  if (!m) { res.writeHead(200, { 'content-type': 'audio/mpeg', 'content-length': data.length, 'access-control-allow-origin': '*' }); return res.end(data); }
  const a = +m[1], b = m[2] ? +m[2] : data.length - 1;
  res.writeHead(206, { 'content-type': 'audio/mpeg', 'content-range': `bytes ${a}-${b}/${data.length}`, 'content-length': b - a + 1, 'accept-ranges': 'bytes', 'access-control-allow-origin': '*' });
  res.end(data.subarray(a, b + 1));
});
s.listen(38666, '127.0.0.1');
