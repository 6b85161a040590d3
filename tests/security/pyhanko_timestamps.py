#!/usr/bin/python3
"""Signatures under a document timestamp, made by pyHanko, with revocation data added after it.

A one-page file with the signature fields "Sig1" and "Stamp" is signed in "Sig1" three hours ago,
given a document timestamp in "Stamp" two hours ago by one of three time-stamping authorities
(one the trusted root certified for time stamping, one of a root nobody trusts, one the trusted
root certified for e-mail only), then a /DSS whose CRL (of the root) or OCSP response (by the
root) says the signer was revoked before the timestamp (two and a half hours ago) or after it
(an hour ago); "none" adds no /DSS.

Usage: pyhanko_timestamps.py PYHANKO_PYTHON FOLDER
       pyhanko_timestamps.py PYHANKO_PYTHON --judge FILE
  (re-runs itself under PYHANKO_PYTHON, the virtual environment's interpreter)
Writes FOLDER/root.pem and one FOLDER/stamp-<authority>-<when>-<route>.pdf per case; prints
one line per case: <case> <stamp 0|1> <at the stamp's time> <now>, pyHanko's verdicts: the
timestamp intact, valid and trusted; the signature at the time the timestamps prove (its PAdES
long-term validation) and at the present time with the /DSS data, each "good", "revoked" or
"indeterminate". With --judge, the same line for FILE, trusting
FOLDER/root.pem."""

import datetime
import io
import os
import sys

if len(sys.argv) >= 3 and os.environ.get("QX_PYHANKO_CHILD") != "1":
    os.environ["QX_PYHANKO_CHILD"] = "1"
    os.execv(sys.argv[1], [sys.argv[1], __file__] + sys.argv[1:])

import logging

import pyhanko_ca
from pyhanko_ca import as_asn1

from asn1crypto import crl as asn1_crl
from asn1crypto import ocsp as asn1_ocsp
from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.x509 import ocsp
from cryptography.x509.oid import ExtendedKeyUsageOID
from pyhanko.pdf_utils.incremental_writer import IncrementalPdfFileWriter
from pyhanko.pdf_utils.reader import PdfFileReader
from pyhanko.sign import signers
from pyhanko.sign.signers import pdf_signer
from pyhanko.sign.timestamps.dummy_client import DummyTimeStamper
from pyhanko.sign.validation import (RevocationInfoValidationType, validate_pdf_ltv_signature,
                                     validate_pdf_signature, validate_pdf_timestamp)
from pyhanko.sign.validation.dss import DocumentSecurityStore
from pyhanko.sign.validation.errors import NoDSSFoundError
from pyhanko_certvalidator import ValidationContext
from pyhanko_certvalidator.registry import SimpleCertificateStore

logging.disable(logging.CRITICAL)
JUDGE = sys.argv[2] == "--judge"
FOLDER = os.path.dirname(sys.argv[3]) if JUDGE else sys.argv[2]
NOW = datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0)
SIGNED = NOW - datetime.timedelta(hours=3)
STAMPED = NOW - datetime.timedelta(hours=2)
REVOKED = {"before": NOW - datetime.timedelta(minutes=150), "after": NOW - datetime.timedelta(hours=1)}


def make_cert(name, issuer=None, ca=False, eku=None, endpoints=None):
    return pyhanko_ca.make_cert(name, NOW, issuer=issuer, ca=ca, eku=eku, days_before=2,
                                ca_signs=True, endpoints=endpoints)


def pem_cert(cert):
    return cert.public_bytes(serialization.Encoding.PEM)


# The CA is kept in FOLDER so that --judge trusts the same root.
def load_or_make():
    path = os.path.join(FOLDER, "ca.pem")
    if os.path.exists(path):
        with open(path, "rb") as f:
            blocks = f.read().split(b"\n\n")
        key = serialization.load_pem_private_key(blocks[1], None)
        return x509.load_pem_x509_certificate(blocks[0]), key
    cert, key = make_cert("Stamp Test Root", ca=True)
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
    with os.fdopen(fd, "wb") as f:
        f.write(pem_cert(cert) + b"\n" + key.private_bytes(
            serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
            serialization.NoEncryption()))
    with open(os.path.join(FOLDER, "root.pem"), "wb") as f:
        f.write(pem_cert(cert))
    return cert, key


root = load_or_make()
root_asn1 = as_asn1(*root)[0]


def _answer(status):
    if status.revoked:
        return "revoked"
    return "good" if status.bottom_line else "indeterminate"


def verdict(pdf):
    reader = PdfFileReader(io.BytesIO(pdf))
    by_name = {s.field_name: s for s in reader.embedded_signatures}
    vc = ValidationContext(trust_roots=[root_asn1], allow_fetching=False,
                           revocation_mode="soft-fail")
    st = validate_pdf_timestamp(by_name["Stamp"], validation_context=vc)
    stamp = st.intact and st.valid and st.trusted
    kwargs = {"trust_roots": [root_asn1], "allow_fetching": False,
              "revocation_mode": "soft-fail"}
    try:
        lt = _answer(validate_pdf_ltv_signature(
            by_name["Sig1"], RevocationInfoValidationType.PADES_LT,
            validation_context_kwargs=dict(kwargs, retroactive_revinfo=True)))
    except Exception:
        lt = "indeterminate"
    try:
        now_vc = DocumentSecurityStore.read_dss(reader).as_validation_context(kwargs)
    except NoDSSFoundError:
        now_vc = ValidationContext(**kwargs)
    now = _answer(validate_pdf_signature(by_name["Sig1"], now_vc))
    return "%d %s %s" % (int(bool(stamp)), lt, now)


if JUDGE:
    with open(sys.argv[3], "rb") as f:
        print(os.path.basename(sys.argv[3])[:-4], verdict(f.read()), flush=True)
    sys.exit(0)

other_root = make_cert("Stranger Root", ca=True)
# Where its revocation would be published (never fetched: the data is in the file), so that
# pyHanko checks it.
signer_cert = make_cert("Stamped Signer", issuer=root, endpoints="http://127.0.0.1:9/")
AUTHORITIES = {
    "good": make_cert("Stamp Test TSA", issuer=root, eku=ExtendedKeyUsageOID.TIME_STAMPING),
    "untrusted": make_cert("Stranger TSA", issuer=other_root,
                           eku=ExtendedKeyUsageOID.TIME_STAMPING),
    "nousage": make_cert("Mail TSA", issuer=root, eku=ExtendedKeyUsageOID.EMAIL_PROTECTION),
}
signer_asn1, signer_key = as_asn1(*signer_cert)
SIGNER = signers.SimpleSigner(signing_cert=signer_asn1, signing_key=signer_key,
                              cert_registry=SimpleCertificateStore.from_certs(
                                  [root_asn1, signer_asn1]))


def base_file():
    objs = {
        1: b"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R] >> >>",
        2: b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        3: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 6 0 R "
           b"/Resources << /Font << /F1 7 0 R >> >> /Annots [4 0 R 5 0 R] >>",
        4: b"<< /FT /Sig /T (Sig1) /Type /Annot /Subtype /Widget /Rect [0 0 0 0] /P 3 0 R "
           b"/F 132 >>",
        5: b"<< /FT /Sig /T (Stamp) /Type /Annot /Subtype /Widget /Rect [0 0 0 0] /P 3 0 R "
           b"/F 132 >>",
        7: b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    }
    content = b"BT /F1 14 Tf 20 260 Td (Stamped letter) Tj ET"
    objs[6] = b"<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content)
    return pyhanko_ca.pdf_of(objs)


class _Then(datetime.datetime):
    @classmethod
    def now(cls, tz=None):
        return SIGNED.astimezone(tz) if tz else SIGNED.replace(tzinfo=None)


def sign():
    writer = IncrementalPdfFileWriter(io.BytesIO(base_file()))
    meta = signers.PdfSignatureMetadata(field_name="Sig1", md_algorithm="sha256")
    real = pdf_signer.datetime
    pdf_signer.datetime = _Then
    try:
        return signers.PdfSigner(meta, SIGNER).sign_pdf(writer).getvalue()
    finally:
        pdf_signer.datetime = real


def stamp(pdf, authority):
    cert, key = as_asn1(*AUTHORITIES[authority])
    issuer = other_root if authority == "untrusted" else root
    tsa = DummyTimeStamper(tsa_cert=cert, tsa_key=key, certs_to_embed=[as_asn1(*issuer)[0]],
                           fixed_dt=STAMPED)
    writer = IncrementalPdfFileWriter(io.BytesIO(pdf))
    return signers.PdfTimeStamper(tsa, field_name="Stamp").timestamp_pdf(
        writer, "sha256", validation_context=None, in_place=False).getvalue()


def crl(revoked_at):
    entry = (x509.RevokedCertificateBuilder().serial_number(signer_cert[0].serial_number)
             .revocation_date(revoked_at).build())
    builder = (x509.CertificateRevocationListBuilder().issuer_name(root[0].subject)
               .last_update(NOW - datetime.timedelta(minutes=30))
               .next_update(NOW + datetime.timedelta(days=7)).add_revoked_certificate(entry))
    der = builder.sign(root[1], hashes.SHA256()).public_bytes(serialization.Encoding.DER)
    return asn1_crl.CertificateList.load(der)


def ocsp_response(revoked_at):
    builder = ocsp.OCSPResponseBuilder().add_response(
        cert=signer_cert[0], issuer=root[0], algorithm=hashes.SHA256(),
        cert_status=ocsp.OCSPCertStatus.REVOKED,
        this_update=NOW - datetime.timedelta(minutes=30),
        next_update=NOW + datetime.timedelta(days=7), revocation_time=revoked_at,
        revocation_reason=None).responder_id(ocsp.OCSPResponderEncoding.HASH, root[0])
    der = builder.sign(root[1], hashes.SHA256()).public_bytes(serialization.Encoding.DER)
    return asn1_ocsp.OCSPResponse.load(der)


def with_dss(pdf, route, revoked_at):
    out = io.BytesIO(pdf)
    contents = PdfFileReader(io.BytesIO(pdf)).embedded_signatures[0].pkcs7_content
    if route == "crl":
        DocumentSecurityStore.add_dss(out, contents, certs=[signer_asn1, root_asn1],
                                      crls=[crl(revoked_at)])
    else:
        DocumentSecurityStore.add_dss(out, contents, certs=[signer_asn1, root_asn1],
                                      ocsps=[ocsp_response(revoked_at)])
    return out.getvalue()


signed = sign()
for authority in AUTHORITIES:
    stamped = stamp(signed, authority)
    cases = {"none": stamped}
    for when, at in REVOKED.items():
        for route in ("crl", "ocsp"):
            cases["%s-%s" % (when, route)] = with_dss(stamped, route, at)
    for suffix, pdf in cases.items():
        name = "stamp-%s-%s" % (authority, suffix)
        with open(os.path.join(FOLDER, name + ".pdf"), "wb") as f:
            f.write(pdf)
        print(name, verdict(pdf), flush=True)
