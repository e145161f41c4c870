#!/usr/bin/python3
"""A real SMTP peer on loopback for the e-mail tests, built on aiosmtpd.

Makes a throw-away certificate authority with openssl in FOLDER, then listens on 127.0.0.1 with:
  tls        TLS from the first byte, AUTH PLAIN and LOGIN
  starttls   plain connection with STARTTLS required before AUTH (LOGIN only)
  plain      no STARTTLS at all, AUTH offered in clear (a client must refuse to use it)
  wrongname  TLS from the first byte with a certificate for another name
  noauth     TLS from the first byte, no AUTH offered
  badnoop    like tls, but NOOP is refused
Prints one JSON line {"ca": path, "<listener>": port, ...} once every listener is ready, writes each
accepted message to FOLDER/messages/<n>.eml (+ <n>.json with the envelope), appends one line per
AUTH attempt to FOLDER/auth.log (listener, mechanism, login, outcome; never the password), and
stops when its standard input closes.
"""
import argparse
import asyncio
import json
import logging
import os
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

from test_ca import make_test_ca

NAMES = ["localhost", "mail.velmora.test", "smtp.velmora.test", "smtp.office365.com", "smtp.gmail.com"]


def make_certificates(folder):
    ca_pem, contexts = make_test_ca(folder, {
        "server": ["DNS:" + n for n in NAMES] + ["IP:127.0.0.1"],
        "wrong": ["DNS:wrong.invalid"],
    })
    return ca_pem, contexts["server"], contexts["wrong"]


class Capture:
    def __init__(self, folder, listener, noop_reply=None):
        self.folder, self.listener, self.noop_reply = folder, listener, noop_reply

    async def handle_DATA(self, server, session, envelope):
        messages = os.path.join(self.folder, "messages")
        os.makedirs(messages, exist_ok=True)
        number = len([n for n in os.listdir(messages) if n.endswith(".eml")]) + 1
        base = os.path.join(messages, str(number))
        with open(base + ".json", "w") as out:
            json.dump({"listener": self.listener, "mail_from": envelope.mail_from,
                       "rcpt_tos": envelope.rcpt_tos}, out)
        with open(base + ".eml.part", "wb") as out:
            out.write(envelope.original_content)
        os.rename(base + ".eml.part", base + ".eml")
        return "250 Message accepted"

    async def handle_NOOP(self, server, session, envelope, arg):
        return self.noop_reply or "250 OK"


def authenticator(folder, listener, login, password):
    def check(server, session, envelope, mechanism, auth_data):
        ok = isinstance(auth_data, LoginPassword) and auth_data.login.decode() == login \
            and auth_data.password.decode() == password
        user = auth_data.login.decode(errors="replace") if isinstance(auth_data, LoginPassword) else "?"
        with open(os.path.join(folder, "auth.log"), "a") as out:
            out.write(f"{listener} {mechanism} {user} {'ok' if ok else 'refused'}\n")
        return AuthResult(success=ok, handled=False)  # not handled: the server answers 535
    return check


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder")
    parser.add_argument("--login", required=True)
    parser.add_argument("--password", required=True)
    args = parser.parse_args()
    logging.getLogger("mail.log").setLevel(logging.ERROR)
    ca_pem, good, wrong = make_certificates(args.folder)
    loop = asyncio.get_running_loop()

    def factory(listener, implicit_tls, **options):
        noop = options.pop("noop_reply", None)
        return lambda: SMTP(Capture(args.folder, listener, noop), hostname="velmora.test",
                            authenticator=authenticator(args.folder, listener, args.login, args.password),
                            auth_require_tls=not implicit_tls and options.pop("auth_require_tls", True),
                            **options)

    listeners = {
        "tls": (factory("tls", True), good),
        "starttls": (factory("starttls", False, tls_context=good, require_starttls=True,
                             auth_exclude_mechanism=["PLAIN"]), None),
        "plain": (factory("plain", False, auth_require_tls=False), None),
        "wrongname": (factory("wrongname", True), wrong),
        "noauth": (lambda: SMTP(Capture(args.folder, "noauth"), hostname="velmora.test"), good),
        "badnoop": (factory("badnoop", True, noop_reply="554 Service unavailable"), good),
    }
    ports = {"ca": ca_pem}
    servers = []
    for name, (make, context) in listeners.items():
        server = await loop.create_server(make, "127.0.0.1", 0, ssl=context)
        servers.append(server)
        ports[name] = server.sockets[0].getsockname()[1]
    print(json.dumps(ports), flush=True)

    # Stop when the test that started us closes our standard input (or dies).
    reader = asyncio.StreamReader()
    await loop.connect_read_pipe(lambda: asyncio.StreamReaderProtocol(reader), sys.stdin)
    while await reader.read(4096):
        pass
    for server in servers:
        server.close()


if __name__ == "__main__":
    asyncio.run(main())
