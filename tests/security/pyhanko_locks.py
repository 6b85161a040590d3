#!/usr/bin/python3
"""Signed forms made by pyHanko, the updates made on them, and pyHanko's own verdict on each.

A one-page form with the text fields "name" and "city" and the signature fields "Sig1" and
"Stamp" is signed in "Sig1" (an approval signature or a certification at P 1, 2 or 3), with a
field lock (Include [name], Exclude [city], All, or a /Lock on the field that the signature's
/Reference does not repeat), then given one incremental update: a fill of a locked or an unlocked
field, a /DSS (pyHanko's, or a catalog written by hand that adds only /DSS), or a document
timestamp by a local TSA.

A field "Approve" stays empty for a signature of another program; "form-p2" and "form-p3" are
the certified forms without an update.

Usage: pyhanko_locks.py PYHANKO_PYTHON FOLDER
       pyhanko_locks.py PYHANKO_PYTHON --judge FILE ROOT.pem...
  (re-runs itself under PYHANKO_PYTHON, the virtual environment's interpreter)
Writes FOLDER/root.pem and one FOLDER/<case>.pdf per case; prints one line per case:
  <case> <docmdp_ok 0|1> <bottom_line 0|1> <modification level>
pyHanko's verdict on the signature in "Sig1". With --judge, the same verdict on each signature
of FILE by the name of its field, trusting the roots given."""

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
from asn1crypto import x509 as asn1_x509
from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.x509.oid import ExtendedKeyUsageOID
from pyhanko.pdf_utils import generic
from pyhanko.pdf_utils.generic import pdf_name, pdf_string
from pyhanko.pdf_utils.incremental_writer import IncrementalPdfFileWriter
from pyhanko.pdf_utils.reader import PdfFileReader
from pyhanko.sign import fields, signers
from pyhanko.sign.fields import FieldMDPAction, FieldMDPSpec, MDPPerm
from pyhanko.sign.signers import pdf_signer
from pyhanko.sign.timestamps.dummy_client import DummyTimeStamper
from pyhanko.sign.validation import validate_pdf_signature, validate_pdf_timestamp
from pyhanko.sign.validation.dss import DocumentSecurityStore
from pyhanko_certvalidator import ValidationContext
from pyhanko_certvalidator.registry import SimpleCertificateStore

logging.disable(logging.CRITICAL)
JUDGE = sys.argv[2] == "--judge"
FOLDER = os.path.dirname(sys.argv[3]) if JUDGE else sys.argv[2]
NOW = datetime.datetime.now(datetime.timezone.utc)


def make_cert(name, issuer=None, ca=False, eku=None):
    return pyhanko_ca.make_cert(name, NOW, issuer=issuer, ca=ca, eku=eku)


root = make_cert("Lock Test Root", ca=True)
signer_cert = make_cert("Lock Test Signer", issuer=root)
tsa_cert = make_cert("Lock Test TSA", issuer=root, eku=ExtendedKeyUsageOID.TIME_STAMPING)
if not JUDGE:
    with open(os.path.join(FOLDER, "root.pem"), "wb") as f:
        f.write(root[0].public_bytes(serialization.Encoding.PEM))
root_asn1 = as_asn1(*root)[0]
signer_asn1, signer_key = as_asn1(*signer_cert)
tsa_asn1, tsa_key = as_asn1(*tsa_cert)
SIGNER = signers.SimpleSigner(signing_cert=signer_asn1, signing_key=signer_key,
                              cert_registry=SimpleCertificateStore.from_certs(
                                  [root_asn1, signer_asn1]))
TSA = DummyTimeStamper(tsa_cert=tsa_asn1, tsa_key=tsa_key, certs_to_embed=[root_asn1])


def crl():
    builder = (x509.CertificateRevocationListBuilder().issuer_name(root[0].subject)
               .last_update(NOW - datetime.timedelta(hours=1))
               .next_update(NOW + datetime.timedelta(days=7)))
    return builder.sign(root[1], hashes.SHA256()).public_bytes(serialization.Encoding.DER)


def crl_asn1():
    return asn1_crl.CertificateList.load(crl())


def appearance(text):
    return ("/Tx BMC BT /Helv 10 Tf 2 6 Td (%s) Tj ET EMC" % text).encode()


def base_form(lock):
    """The form, its objects written by hand; `lock` the /Lock of "Sig1" or None."""
    objs = {}
    objs[1] = b"<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>"
    objs[2] = b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>"
    objs[3] = (b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 5 0 R "
               b"/Resources << /Font << /Helv 6 0 R >> >> "
               b"/Annots [7 0 R 8 0 R 9 0 R 10 0 R 14 0 R] >>")
    objs[4] = b"<< /Fields [7 0 R 8 0 R 9 0 R 10 0 R 14 0 R] /DR << /Font << /Helv 6 0 R >> >> " \
              b"/DA (/Helv 10 Tf 0 g) /NeedAppearances true >>"
    content = b"BT /Helv 14 Tf 20 260 Td (Order form) Tj ET"
    objs[5] = b"<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content)
    objs[6] = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"
    # The text fields carry no appearance of their own (a reader draws them).
    for number, name, value, y in ((7, b"name", b"Ann", 200), (8, b"city", b"Oslo", 170)):
        objs[number] = (b"<< /FT /Tx /T (%s) /V (%s) /DA (/Helv 10 Tf 0 g) /Type /Annot "
                        b"/Subtype /Widget /Rect [20 %d 200 %d] /P 3 0 R /F 4 >>"
                        % (name, value, y, y + 20))
    lock_entry = b""
    if lock is not None:
        objs[13] = lock
        lock_entry = b"/Lock 13 0 R "
    objs[9] = (b"<< /FT /Sig /T (Sig1) /Type /Annot /Subtype /Widget /Rect [0 0 0 0] /P 3 0 R "
               b"/F 132 %s>>" % lock_entry)
    objs[10] = (b"<< /FT /Sig /T (Stamp) /Type /Annot /Subtype /Widget /Rect [0 0 0 0] "
                b"/P 3 0 R /F 132 >>")
    objs[14] = (b"<< /FT /Sig /T (Approve) /Type /Annot /Subtype /Widget /Rect [20 40 200 90] "
                b"/P 3 0 R /F 4 >>")
    return pyhanko_ca.pdf_of(objs)


LOCKS = {
    "include": (FieldMDPSpec(FieldMDPAction.INCLUDE, fields=["name"]),
                b"<< /Type /SigFieldLock /Action /Include /Fields [(name)] >>"),
    "exclude": (FieldMDPSpec(FieldMDPAction.EXCLUDE, fields=["city"]),
                b"<< /Type /SigFieldLock /Action /Exclude /Fields [(city)] >>"),
    "all": (FieldMDPSpec(FieldMDPAction.ALL), b"<< /Type /SigFieldLock /Action /All >>"),
    "lockonly": (None, b"<< /Type /SigFieldLock /Action /Include /Fields [(name)] >>"),
    "none": (None, None),
}
LEVELS = {"approval": None, "p1": MDPPerm.NO_CHANGES, "p2": MDPPerm.FILL_FORMS,
          "p3": MDPPerm.ANNOTATE}

_apply = pdf_signer.PdfSigningSession._apply_locking_rules


def sign(lock, level):
    spec, lock_dict = LOCKS[lock]
    writer = IncrementalPdfFileWriter(io.BytesIO(base_form(lock_dict)))
    meta = signers.PdfSignatureMetadata(
        field_name="Sig1", certify=level is not None, docmdp_permissions=level or MDPPerm.FILL_FORMS,
        md_algorithm="sha256")
    if lock == "lockonly":
        # The field's /Lock stands alone: the signature repeats nothing of it.
        def apply(session):
            import dataclasses
            return dataclasses.replace(_apply(session), field_lock=None)
        pdf_signer.PdfSigningSession._apply_locking_rules = apply
    try:
        out = signers.PdfSigner(meta, SIGNER, new_field_spec=None).sign_pdf(writer)
    finally:
        pdf_signer.PdfSigningSession._apply_locking_rules = _apply
    # pyHanko writes the signature's own lock through the field spec; here through /Lock.
    del spec
    return out.getvalue()


def fill(pdf, field_number, text):
    writer = IncrementalPdfFileWriter(io.BytesIO(pdf))
    ref = generic.IndirectObject(field_number, 0, writer)
    field = ref.get_object()
    field["/V"] = pdf_string(text)
    stream = generic.StreamObject(
        {pdf_name("/Type"): pdf_name("/XObject"), pdf_name("/Subtype"): pdf_name("/Form"),
         pdf_name("/BBox"): generic.ArrayObject([generic.NumberObject(v) for v in (0, 0, 180, 20)]),
         pdf_name("/Resources"): generic.DictionaryObject({pdf_name("/Font"): generic.DictionaryObject(
             {pdf_name("/Helv"): generic.IndirectObject(6, 0, writer)})})},
        stream_data=appearance(text))
    field["/AP"] = generic.DictionaryObject({pdf_name("/N"): writer.add_object(stream)})
    writer.mark_update(ref)
    out = io.BytesIO()
    writer.write(out)
    return out.getvalue()


def signature_contents(pdf):
    reader = PdfFileReader(io.BytesIO(pdf))
    return reader.embedded_signatures[0].pkcs7_content


def add_dss(pdf):
    out = io.BytesIO(pdf)
    DocumentSecurityStore.add_dss(out, signature_contents(pdf), certs=[signer_asn1, root_asn1],
                                  crls=[crl_asn1()])
    return out.getvalue()


def add_dss_by_hand(pdf):
    """A new catalog that adds /DSS and nothing else, with its objects, appended by hand."""
    reader = PdfFileReader(io.BytesIO(pdf))
    size = reader.trailer["/Size"]
    prev = reader.last_startxref
    der = crl()
    cert = signer_cert[0].public_bytes(serialization.Encoding.DER)
    catalog = reader.root
    entries = b"".join(b"%s %s " % (k.encode(), _raw(catalog.raw_get(k))) for k in catalog)
    objs = {
        1: b"<< %s/DSS %d 0 R >>" % (entries, size),
        size: b"<< /Type /DSS /CRLs [%d 0 R] /Certs [%d 0 R] >>" % (size + 1, size + 2),
        size + 1: b"<< /Length %d >>\nstream\n" % len(der) + der + b"\nendstream",
        size + 2: b"<< /Length %d >>\nstream\n" % len(cert) + cert + b"\nendstream",
    }
    out = io.BytesIO()
    out.write(pdf if pdf.endswith(b"\n") else pdf + b"\n")
    offsets = {}
    for n in sorted(objs):
        offsets[n] = out.tell()
        out.write(b"%d 0 obj\n%s\nendobj\n" % (n, objs[n]))
    xref = out.tell()
    out.write(b"xref\n")
    for n in sorted(objs):
        out.write(b"%d 1\n%010d 00000 n \n" % (n, offsets[n]))
    out.write(b"trailer\n<< /Size %d /Root 1 0 R /Prev %d >>\nstartxref\n%d\n%%%%EOF\n"
              % (size + 3, prev, xref))
    return out.getvalue()


def _raw(value):
    if isinstance(value, generic.IndirectObject):
        return b"%d %d R" % (value.idnum, value.generation)
    buf = io.BytesIO()
    value.write_to_stream(buf)
    return buf.getvalue()


def timestamp(pdf):
    writer = IncrementalPdfFileWriter(io.BytesIO(pdf))
    out = signers.PdfTimeStamper(TSA, field_name="Stamp").timestamp_pdf(
        writer, "sha256", validation_context=None, in_place=False)
    return out.getvalue()


def verdict(pdf, field="Sig1", roots=None):
    reader = PdfFileReader(io.BytesIO(pdf))
    sig = [s for s in reader.embedded_signatures if s.field_name == field][0]
    vc = ValidationContext(trust_roots=roots or [root_asn1], allow_fetching=False,
                           revocation_mode="soft-fail")
    if sig.sig_object_type == "/DocTimeStamp":
        status = validate_pdf_timestamp(sig, validation_context=vc)
        good = status.intact and status.valid and status.trusted
        return "%d %d TIMESTAMP" % (int(bool(status.docmdp_ok is not False)), int(bool(good)))
    status = validate_pdf_signature(sig, vc)
    level = status.modification_level.name if status.modification_level else "NONE"
    return "%d %d %s" % (int(bool(status.docmdp_ok)), int(bool(status.bottom_line)), level)


def cases():
    for lock in ("include", "exclude", "all", "lockonly"):
        for level in ("approval", "p2", "p3"):
            signed = sign(lock, LEVELS[level])
            yield "lock-%s-%s-locked" % (lock, level), fill(signed, 7, "Eve")
            if lock != "all":
                yield "lock-%s-%s-unlocked" % (lock, level), fill(signed, 8, "Rome")
    for level in ("p1", "p2", "p3"):
        signed = sign("none", LEVELS[level])
        yield "ltv-dss-%s" % level, add_dss(signed)
        yield "ltv-handdss-%s" % level, add_dss_by_hand(signed)
        yield "ltv-timestamp-%s" % level, timestamp(signed)
        yield "ltv-both-%s" % level, timestamp(add_dss(signed))
        yield "fill-%s" % level, fill(signed, 8, "Rome")
        if level != "p1":
            yield "form-%s" % level, signed


if JUDGE:
    from asn1crypto import pem
    roots = [asn1_x509.Certificate.load(pem.unarmor(open(path, "rb").read())[2])
             for path in sys.argv[4:]]
    with open(sys.argv[3], "rb") as f:
        pdf = f.read()
    for sig in PdfFileReader(io.BytesIO(pdf)).embedded_signatures:
        print(sig.field_name, verdict(pdf, sig.field_name, roots), flush=True)
    sys.exit(0)


for name, pdf in cases():
    with open(os.path.join(FOLDER, name + ".pdf"), "wb") as f:
        f.write(pdf)
    print(name, verdict(pdf), flush=True)
