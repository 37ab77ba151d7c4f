// WebSocket echo upstream and client for bench/proxy/stream.sh.
//
//   node ws_echo.js server <port>
//       echoes every message on ws://127.0.0.1:<port>/ (any path);
//       prints "ready" once listening, serves until killed.
//   node ws_echo.js client <url> <messages> <in flight> [cookie]
//       sends <messages> 32-byte frames, at most <in flight> unanswered at a
//       time, reads every echo, prints "<messages> <seconds> <messages/s>".
'use strict';
const path = require('path');
const WebSocket = require(path.join(__dirname, '../../tools/supervisor-standin/node_modules', 'ws'));

const [mode, ...args] = process.argv.slice(2);

if (mode === 'server') {
  const port = Number(args[0]);
  const wss = new WebSocket.Server({ host: '127.0.0.1', port, perMessageDeflate: false });
  wss.on('connection', (ws) => {
    ws.on('message', (data, isBinary) => ws.send(data, { binary: isBinary }));
  });
  wss.on('listening', () => console.log('ready'));
} else if (mode === 'client') {
  const url = args[0];
  const total = Number(args[1]);
  const window = Math.max(1, Number(args[2] || 1));
  const headers = args[3] ? { Cookie: args[3] } : {};
  const ws = new WebSocket(url, { headers, perMessageDeflate: false });
  const payload = Buffer.alloc(32, 0x61);
  let sent = 0;
  let received = 0;
  let start = 0n;
  const deadline = setTimeout(() => {
    console.error(`timed out after ${received}/${total} echoes`);
    process.exit(1);
  }, 120000);
  const pump = () => {
    while (sent < total && sent - received < window) {
      ws.send(payload);
      ++sent;
    }
  };
  ws.on('open', () => {
    start = process.hrtime.bigint();
    pump();
  });
  ws.on('message', () => {
    ++received;
    if (received === total) {
      const seconds = Number(process.hrtime.bigint() - start) / 1e9;
      console.log(`${total} ${seconds.toFixed(3)} ${Math.round(total / seconds)}`);
      clearTimeout(deadline);
      ws.close();
      return;
    }
    pump();
  });
  ws.on('error', (err) => {
    console.error(`client error: ${err.message}`);
    process.exit(1);
  });
} else {
  console.error('usage: ws_echo.js server <port> | client <url> <messages> <in flight> [cookie]');
  process.exit(2);
}
