#!/usr/bin/python3
"""Parses a captured message with Python's e-mail package and prints what the tests compare, as JSON:
decoded headers, and each leaf part's content type, file name and content (base64)."""
import base64
import json
import sys
from email import policy
from email.parser import BytesParser

with open(sys.argv[1], "rb") as source:
    message = BytesParser(policy=policy.default).parse(source)
parts = []
for part in message.walk():
    if part.is_multipart():
        continue
    parts.append({
        "type": part.get_content_type(),
        "charset": part.get_content_charset(),
        "filename": part.get_filename(),
        "disposition": part.get_content_disposition(),
        "bytes": base64.b64encode(part.get_payload(decode=True)).decode(),
    })
print(json.dumps({
    "subject": str(message["subject"]),
    "from": str(message["from"]),
    "from_name": message["from"].addresses[0].display_name,
    "to": [a.addr_spec for a in message["to"].addresses],
    "cc": [a.addr_spec for a in message["cc"].addresses] if message["cc"] else [],
    "content_type": message.get_content_type(),
    "defects": [str(d) for d in message.defects] + [str(d) for p in message.walk() for d in p.defects],
    "parts": parts,
}))
