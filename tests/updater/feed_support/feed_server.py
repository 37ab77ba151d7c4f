#!/usr/bin/env python3
"""A loopback HTTPS update feed for the updater's tests.

usage: feed_server.py DIR

Makes a certificate authority and a server certificate for 127.0.0.1 in DIR
(ca.pem is what the tests trust), plus a self-signed certificate nobody
trusts, then serves DIR/www on two listeners and prints one JSON line:
{"port": trusted port, "untrusted_port": port with the untrusted certificate}.

Paths:
  /files/NAME          the file, with Content-Length
  /chunked/NAME        the file in chunked encoding (no Content-Length)
  /cut/PCT/NAME        Content-Length of the whole file, PCT percent of it, then close
  /stall/NAME          Content-Length of the whole file, half of it, then silence
  /status/CODE         an empty answer with that status
  /hang                reads the request and never answers
  /reset               reads the request and resets the connection
  /redirect/N/REST     N redirects, then /REST
  /redirect-http/REST  a redirect to http:// on the same port
Every request line is appended to DIR/requests.log.
"""

import http.server
import json
import os
import socket
import ssl
import struct
import subprocess
import sys
import threading
import time

# Bounded, so a test that forgets to hang up never keeps a thread forever.
SILENCE_SECONDS = 30


def openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def make_certificates(d):
    curve = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    openssl("req", "-x509", *curve, "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
            "-subj", "/CN=Vantrel test CA", "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=d)
    openssl("req", *curve, "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1",
            cwd=d)
    with open(os.path.join(d, "server.ext"), "w") as f:
        f.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                "basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n")
    openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
            "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "server.ext", cwd=d)
    openssl("req", "-x509", *curve, "-keyout", "rogue.key", "-out", "rogue.pem", "-days", "2",
            "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", cwd=d)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    timeout = SILENCE_SECONDS
    root = ""

    def log_message(self, *args):
        pass

    def record(self):
        with open(os.path.join(self.root, "requests.log"), "a") as f:
            f.write(self.path + "\n")

    def file_bytes(self, name):
        path = os.path.join(self.root, "www", os.path.basename(name))
        try:
            with open(path, "rb") as f:
                return f.read()
        except OSError:
            return None

    def head(self, status, length=None, chunked=False, extra=None):
        self.send_response(status)
        if length is not None:
            self.send_header("Content-Length", str(length))
        if chunked:
            self.send_header("Transfer-Encoding", "chunked")
        for k, v in (extra or {}).items():
            self.send_header(k, v)
        self.end_headers()

    def do_GET(self):
        self.record()
        parts = self.path.lstrip("/").split("/")
        kind = parts[0]
        if kind == "status":
            self.head(int(parts[1]), length=0)
        elif kind == "hang":
            time.sleep(SILENCE_SECONDS)
            self.close_connection = True
        elif kind == "reset":
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self.connection.close()
            self.close_connection = True
        elif kind == "redirect":
            n = int(parts[1])
            rest = "/".join(parts[2:])
            target = f"/redirect/{n - 1}/{rest}" if n > 1 else f"/{rest}"
            self.head(302, length=0, extra={"Location": target})
        elif kind == "redirect-http":
            port = self.server.server_address[1]
            self.head(302, length=0,
                      extra={"Location": f"http://127.0.0.1:{port}/" + "/".join(parts[1:])})
        else:
            self.serve_file(kind, parts)

    def serve_file(self, kind, parts):
        data = self.file_bytes(parts[-1]) if len(parts) > 1 else None
        if data is None:
            self.head(404, length=0)
            return
        if kind == "files":
            self.head(200, length=len(data))
            self.wfile.write(data)
        elif kind == "chunked":
            self.head(200, chunked=True)
            step = max(1, len(data) // 8)
            for i in range(0, len(data), step):
                piece = data[i:i + step]
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
                self.wfile.flush()
            self.wfile.write(b"0\r\n\r\n")
        elif kind == "cut":
            self.head(200, length=len(data))
            self.wfile.write(data[: len(data) * int(parts[1]) // 100])
            self.wfile.flush()
            self.close_connection = True
        elif kind == "stall":
            self.head(200, length=len(data))
            self.wfile.write(data[: len(data) // 2])
            self.wfile.flush()
            time.sleep(SILENCE_SECONDS)
            self.close_connection = True
        else:
            self.head(404, length=0)


def serve(root, cert, key):
    handler = type("RootedHandler", (Handler,), {"root": root})
    httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    httpd.daemon_threads = True
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(os.path.join(root, cert), os.path.join(root, key))
    httpd.socket = ctx.wrap_socket(httpd.socket, server_side=True)
    threading.Thread(target=httpd.serve_forever, daemon=True).start()
    return httpd.server_address[1]


def main():
    root = sys.argv[1]
    os.makedirs(os.path.join(root, "www"), exist_ok=True)
    make_certificates(root)
    port = serve(root, "server.pem", "server.key")
    untrusted = serve(root, "rogue.pem", "rogue.key")
    print(json.dumps({"port": port, "untrusted_port": untrusted}), flush=True)
    # Ends when the test closes our standard input or kills us.
    sys.stdin.read()


if __name__ == "__main__":
    main()
