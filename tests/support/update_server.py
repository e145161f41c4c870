#!/usr/bin/python3
"""A loopback HTTPS update server for the update tests.

Makes a throw-away certificate authority in FOLDER (test_ca.py), then serves the files of
FOLDER/site over HTTPS on 127.0.0.1:
  GET /<path>      the file, with its Content-Length
  GET /cut/<path>  announces the whole file's length, sends its first half and closes
Appends every requested path to FOLDER/requests.log. Prints one JSON line {"ca": path, "port": n}
once it listens, and stops when its standard input closes.
"""
import http.server
import json
import os
import sys
import threading

from test_ca import make_test_ca


def main():
    folder = sys.argv[1]
    site = os.path.join(folder, "site")
    os.makedirs(site, exist_ok=True)
    ca_pem, contexts = make_test_ca(folder, {"updates": ["DNS:localhost", "IP:127.0.0.1"]})
    log_lock = threading.Lock()

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def do_GET(self):
            with log_lock, open(os.path.join(folder, "requests.log"), "a") as log:
                log.write(self.path + "\n")
            cut = self.path.startswith("/cut/")
            name = self.path[len("/cut/"):] if cut else self.path.lstrip("/")
            path = os.path.realpath(os.path.join(site, name))
            if not path.startswith(os.path.realpath(site) + os.sep) or not os.path.isfile(path):
                self.send_response(404)
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            with open(path, "rb") as source:
                body = source.read()
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Connection", "close" if cut else "keep-alive")
            self.end_headers()
            self.wfile.write(body[: len(body) // 2] if cut else body)
            if cut:
                self.wfile.flush()
                self.close_connection = True

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.socket = contexts["updates"].wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(json.dumps({"ca": ca_pem, "port": server.server_address[1]}), flush=True)
    while sys.stdin.read(4096):
        pass
    server.shutdown()


if __name__ == "__main__":
    main()
