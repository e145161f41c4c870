"""A throw-away certificate authority for the loopback TLS servers of the tests, made with openssl.

make_test_ca(folder, {name: [subjectAltName entries]}) writes FOLDER/ca.pem and one certificate per
name signed by it (valid two days), and answers (ca_pem_path, {name: server ssl.SSLContext}).
"""
import os
import ssl
import subprocess


def openssl(*args):
    subprocess.run(["openssl", *args], check=True, capture_output=True)


def make_test_ca(folder, leaves):
    ca_key, ca_pem = os.path.join(folder, "ca.key"), os.path.join(folder, "ca.pem")
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    openssl("req", "-x509", *ec, "-keyout", ca_key, "-out", ca_pem, "-days", "2", "-subj", "/CN=Velmora Test CA",
            "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    contexts = {}
    for name, alt_names in leaves.items():
        key, csr, pem = (os.path.join(folder, name + suffix) for suffix in (".key", ".csr", ".pem"))
        ext = os.path.join(folder, name + ".ext")
        with open(ext, "w") as out:
            out.write("subjectAltName=" + ",".join(alt_names) + "\nextendedKeyUsage=serverAuth\n")
        openssl("req", *ec, "-keyout", key, "-out", csr, "-subj", "/CN=" + name)
        openssl("x509", "-req", "-in", csr, "-CA", ca_pem, "-CAkey", ca_key, "-CAcreateserial", "-out", pem,
                "-days", "2", "-extfile", ext)
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(pem, key)
        contexts[name] = context
    return ca_pem, contexts
