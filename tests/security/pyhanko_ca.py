"""For the pyHanko scripts of tests/security: certificates of a local CA (made with Python's
cryptography, handed to pyHanko as asn1crypto objects) and files written by hand."""

import datetime
import io

from asn1crypto import keys as asn1_keys
from asn1crypto import x509 as asn1_x509
from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import rsa
from cryptography.x509.oid import AuthorityInformationAccessOID, NameOID


def make_cert(name, now, issuer=None, ca=False, eku=None, days_before=1, ca_signs=False,
              endpoints=None):
    """A 2048-bit RSA certificate `name` valid from `days_before` days before `now` for 30 days,
    issued by `issuer` (a (cert, key) pair; self-signed without), with the extended key usage
    `eku` (critical) when given; a CA's key usage also holds digital signature with `ca_signs`.
    `endpoints` (a URL prefix) adds a CRL distribution point and an OCSP address under it."""
    key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
    subject = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, name)])
    builder = (
        x509.CertificateBuilder()
        .subject_name(subject)
        .issuer_name(issuer[0].subject if issuer else subject)
        .public_key(key.public_key())
        .serial_number(x509.random_serial_number())
        .not_valid_before(now - datetime.timedelta(days=days_before))
        .not_valid_after(now + datetime.timedelta(days=30))
        .add_extension(x509.BasicConstraints(ca=ca, path_length=None), critical=True)
    )
    if ca:
        builder = builder.add_extension(
            x509.KeyUsage(ca_signs, False, False, False, False, True, True, False, False), True)
    else:
        builder = builder.add_extension(
            x509.KeyUsage(True, True, False, False, False, False, False, False, False), True)
    if eku:
        builder = builder.add_extension(x509.ExtendedKeyUsage([eku]), critical=True)
    if endpoints:
        builder = builder.add_extension(x509.CRLDistributionPoints([x509.DistributionPoint(
            [x509.UniformResourceIdentifier(endpoints + "root.crl")], None, None, None)]), False)
        builder = builder.add_extension(x509.AuthorityInformationAccess([x509.AccessDescription(
            AuthorityInformationAccessOID.OCSP,
            x509.UniformResourceIdentifier(endpoints + "ocsp"))]), False)
    return builder.sign(issuer[1] if issuer else key, hashes.SHA256()), key


def as_asn1(cert, key):
    """The certificate and its private key as asn1crypto objects, as pyHanko takes them."""
    der = cert.public_bytes(serialization.Encoding.DER)
    kder = key.private_bytes(serialization.Encoding.DER, serialization.PrivateFormat.PKCS8,
                             serialization.NoEncryption())
    return asn1_x509.Certificate.load(der), asn1_keys.PrivateKeyInfo.load(kder)


def pdf_of(objs):
    """A PDF file of the object bodies `objs` by object number, object 1 the catalog."""
    out = io.BytesIO()
    out.write(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    offsets = {}
    for n in sorted(objs):
        offsets[n] = out.tell()
        out.write(b"%d 0 obj\n%s\nendobj\n" % (n, objs[n]))
    size = max(objs) + 1
    xref = out.tell()
    out.write(b"xref\n0 %d\n0000000000 65535 f \n" % size)
    for n in range(1, size):
        if n in offsets:
            out.write(b"%010d 00000 n \n" % offsets[n])
        else:
            out.write(b"0000000000 65535 f \n")
    out.write(b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, xref))
    return out.getvalue()
