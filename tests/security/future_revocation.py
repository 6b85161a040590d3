#!/usr/bin/python3
"""Revocation data dated ahead of now, which the openssl command cannot make.

Usage: future_revocation.py FOLDER
FOLDER holds the test CA of signature_revocation_test.cpp (inter.pem/.key, responder.pem/.key,
revoked.pem). Writes, each saying that "revoked.pem" was revoked a day ago:
  future-crl.der          a CRL of the intermediate issued (thisUpdate) two days ahead
  future-this-ocsp.der    an OCSP response of the responder whose thisUpdate is two days ahead
  future-produced-ocsp.der an OCSP response of the responder produced two days ahead
"""

import datetime
import os
import sys

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import padding
from cryptography.x509 import ocsp

folder = sys.argv[1]


def load(name):
    with open(os.path.join(folder, name + ".pem"), "rb") as f:
        cert = x509.load_pem_x509_certificate(f.read())
    key = None
    if os.path.exists(os.path.join(folder, name + ".key")):
        with open(os.path.join(folder, name + ".key"), "rb") as f:
            key = serialization.load_pem_private_key(f.read(), None)
    return cert, key


def write(name, der):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(der)


now = datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0, tzinfo=None)
ahead = now + datetime.timedelta(days=2)
revoked_at = now - datetime.timedelta(days=1)
inter, inter_key = load("inter")
responder, responder_key = load("responder")
revoked, _ = load("revoked")

entry = (x509.RevokedCertificateBuilder().serial_number(revoked.serial_number)
         .revocation_date(revoked_at).build())
crl = (x509.CertificateRevocationListBuilder().issuer_name(inter.subject).last_update(ahead)
       .next_update(ahead + datetime.timedelta(days=7)).add_revoked_certificate(entry)
       .sign(inter_key, hashes.SHA256()))
write("future-crl.der", crl.public_bytes(serialization.Encoding.DER))


def response(this_update):
    return (ocsp.OCSPResponseBuilder()
            .add_response(cert=revoked, issuer=inter, algorithm=hashes.SHA1(),
                          cert_status=ocsp.OCSPCertStatus.REVOKED, this_update=this_update,
                          next_update=this_update + datetime.timedelta(days=7),
                          revocation_time=revoked_at, revocation_reason=None)
            .responder_id(ocsp.OCSPResponderEncoding.HASH, responder)
            .certificates([responder])
            .sign(responder_key, hashes.SHA256()))


write("future-this-ocsp.der",
      response(ahead).public_bytes(serialization.Encoding.DER))

# The library stamps producedAt with the present: the time is put ahead in the signed response
# data (a GeneralizedTime of the same length) and the data signed again.
made = response(now - datetime.timedelta(minutes=1))
tbs = made.tbs_response_bytes


def produced_at(response):
    # produced_at_utc where the library has it (the naive property is deprecated there).
    return getattr(response, "produced_at_utc", None) or response.produced_at


stamp = produced_at(made).strftime("%Y%m%d%H%M%SZ").encode()
assert tbs.count(stamp) == 1, "producedAt not found once"
future_tbs = tbs.replace(stamp, ahead.strftime("%Y%m%d%H%M%SZ").encode())
signature = responder_key.sign(future_tbs, padding.PKCS1v15(), hashes.SHA256())
der = made.public_bytes(serialization.Encoding.DER)
assert len(signature) == len(made.signature) and der.count(tbs) == 1
der = der.replace(tbs, future_tbs).replace(made.signature, signature)
assert produced_at(ocsp.load_der_ocsp_response(der)).strftime("%Y%m%d%H%M%S") == \
    ahead.strftime("%Y%m%d%H%M%S")
write("future-produced-ocsp.der", der)
