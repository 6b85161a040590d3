#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets: small PDF files (sound, incremental, damaged),
settings files (sound, edited by hand, damaged), language files, comment and form-data files
(FDF, XFDF), form-data files behind a reader byte, annotation clipboard items, security-policy
stores, add-on archives, XHTML rich text, paragraph streams, image files, command lines,
addresses, auto-complete stores, XMP packets, small TrueType and Type 1 fonts, and PKCS#12
files (made with the openssl tool when it is installed; new keys each run). Run from anywhere;
the files go to corpus/ beside this script, which is replaced."""
import base64
import hashlib
import os
import shutil

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus")


def pdf(objects, trailer_extra=b"", version=b"1.7"):
    """A PDF with a classic cross-reference table; objects are bodies numbered from 1."""
    out = b"%PDF-" + version + b"\n%\xe2\xe3\xcf\xd3\n"
    offsets = []
    for i, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % i + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for off in offsets:
        out += b"%010d 00000 n \n" % off
    out += b"trailer\n<< /Size %d /Root 1 0 R " % (len(objects) + 1) + trailer_extra
    out += b" >>\nstartxref\n%d\n%%%%EOF\n" % xref
    return out


def stream(data, extra=b""):
    return b"<< /Length %d " % len(data) + extra + b" >>\nstream\n" + data + b"\nendstream"


FONT = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"


def text_pages(texts):
    """Catalog, pages, font, then one page and one content stream per text."""
    n = len(texts)
    kids = b" ".join(b"%d 0 R" % (4 + 2 * i) for i in range(n))
    objs = [b"<< /Type /Catalog /Pages 2 0 R >>",
            b"<< /Type /Pages /Kids [" + kids + b"] /Count %d >>" % n, FONT]
    for i, t in enumerate(texts):
        objs.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] "
                    b"/Resources << /Font << /F1 3 0 R >> >> /Contents %d 0 R >>" % (5 + 2 * i))
        body = b"BT /F1 14 Tf 20 150 Td (" + t + b") Tj 0 -20 Td (second line of text) Tj ET\n"
        body += b"0.2 0.4 0.8 rg 20 20 120 60 re f\n"
        objs.append(stream(body))
    return objs


def write(kind, name, data):
    folder = os.path.join(OUT, kind)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def pdf_seeds():
    simple = pdf(text_pages([b"Hello World", b"Page two, whole words", b"Third page zzz"]))
    write("pdf", "three_pages.pdf", simple)

    # Outline with a named destination and a URI, page labels, info and XMP metadata.
    objs = text_pages([b"Chapter one", b"Chapter two"])
    xmp = (b'<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF><rdf:Description>'
           b"<xmp:ModifyDate>2001-01-01T00:00:00Z</xmp:ModifyDate>"
           b"</rdf:Description></rdf:RDF></x:xmpmeta>")
    base = len(objs)
    objs.append(b"<< /Type /Outlines /First %d 0 R /Last %d 0 R /Count 2 >>" % (base + 2, base + 3))
    objs.append(b"<< /Names [(two) [6 0 R /XYZ 0 200 0]] >>")
    objs.append(b"<< /Title (One) /Parent %d 0 R /Next %d 0 R /Dest [4 0 R /Fit] >>"
                % (base + 1, base + 3))
    objs.append(b"<< /Title (Two) /Parent %d 0 R /Prev %d 0 R /Dest (two) "
                b"/First %d 0 R /Last %d 0 R /Count 1 >>" % (base + 1, base + 2, base + 4, base + 4))
    objs.append(b"<< /Title (Link) /Parent %d 0 R /A << /S /URI /URI (https://example.com) >> >>"
                % (base + 3))
    objs.append(stream(xmp, b"/Type /Metadata /Subtype /XML"))
    objs.append(b"<< /Title (Seed) /Author (Fuzz) /CreationDate (D:20240101120000+01'00') >>")
    objs[0] = (b"<< /Type /Catalog /Pages 2 0 R /Outlines %d 0 R /Names << /Dests %d 0 R >> "
               b"/PageLabels << /Nums [0 << /S /r >> 1 << /S /D /P (A-) /St 3 >>] >> "
               b"/Metadata %d 0 R >>" % (base + 1, base + 2, base + 6))
    write("pdf", "outline_labels_meta.pdf", pdf(objs, b"/Info %d 0 R" % (base + 7)))

    # An incremental update that replaces the first page's content.
    update_body = stream(b"BT /F1 20 Tf 30 100 Td (Updated text) Tj ET\n")
    prev_xref = simple.rindex(b"startxref")
    prev = int(simple[prev_xref + 10:].split(b"\n")[0])
    off = len(simple)
    upd = simple + b"5 0 obj\n" + update_body + b"\nendobj\n"
    xref = len(upd)
    upd += b"xref\n5 1\n%010d 00000 n \ntrailer\n<< /Size 10 /Root 1 0 R /Prev %d >>\n" % (off, prev)
    upd += b"startxref\n%d\n%%%%EOF\n" % xref
    write("pdf", "incremental.pdf", upd)

    # A ToUnicode map and a page tree with an inherited MediaBox.
    cmap = (b"/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
            b"1 begincodespacerange <00> <FF> endcodespacerange\n"
            b"2 beginbfchar <41> <00E9> <42> <0041> endbfchar\nendcmap end end\n")
    objs = [b"<< /Type /Catalog /Pages 2 0 R >>",
            b"<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 100] >>",
            b"<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 5 0 R >> >> "
            b"/Contents 4 0 R >>",
            stream(b"BT /F1 12 Tf 10 50 Td (ABAB BA) Tj ET\n"),
            b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 6 0 R >>",
            stream(cmap)]
    write("pdf", "tounicode.pdf", pdf(objs))

    # Damaged: truncated, a broken table, no table at all.
    write("pdf", "truncated.pdf", simple[: len(simple) * 2 // 3])
    write("pdf", "bad_xref.pdf", simple.replace(b"startxref\n", b"startxref\n9"))
    write("pdf", "no_xref.pdf", simple[: simple.index(b"xref\n0 ")] + b"%%EOF\n")


def settings_file(lines):
    body = b"QXREG 1\n" + b"".join(l + b"\n" for l in lines)
    return body + b"#end sha1=" + hashlib.sha1(body).hexdigest().encode() + b"\n"


def settings_seeds():
    lines = [b"[]", b"[Software]", b"[Software\\QuorixSoft]", b"[Software\\QuorixSoft\\QuorixPDF]",
             b'"Name"=sz:"value with %25 and %22"', b'"Count"=dword:0000002a',
             b'"Blob"=hex:00ff10', b'"List"=multi:"a","b"', b'"Path"=expand:"%25HOME%25"',
             b'@=sz:"default"', b"[Software\\QuorixSoft\\QuorixPDF\\Settings]",
             b'"Zoom"=sz:"100"']
    sound = settings_file(lines)
    write("settings", "sound.qxreg", sound)
    write("settings", "hand_edited.qxreg", sound.replace(b'"100"', b'"150"'))
    write("settings", "damaged_line.qxreg", sound.replace(b'"Count"=dword:0000002a', b'"Count"=dw'))
    write("settings", "no_trailer.qxreg", sound[: sound.index(b"#end")])


def lang_seeds():
    xml = ('<?xml version="1.0" encoding="UTF-8"?>\n<Language><QelPDF><Strings>'
           '<s id="5238" text="QuorixPDF (de)"/><s id="61698" text="Fehler\\nbeim Speichern"/>'
           '</Strings><Dialogs><d id="100" text="Platz"><c id="5" text="Feld"/></d></Dialogs>'
           '<Menus><m id="128"><i id="|1" text="Bearbeiten"/><i id="700" text="Vergrößern"/>'
           '</m></Menus></QelPDF><Forms><Strings><s id="5238" text="Formular"/></Strings>'
           '</Forms><15><0>custom</0></15></Language>\n')
    write("lang", "language.xml", xml.encode("utf-8"))
    write("lang", "unclosed.xml", xml.encode("utf-8")[:200])


def fdf_file(objects):
    """An FDF file of numbered objects (1 is the catalog)."""
    out = b"%FDF-1.2\n"
    for i, body in enumerate(objects, 1):
        out += b"%d 0 obj\n" % i + body + b"\nendobj\n"
    return out + b"trailer\n<< /Root 1 0 R >>\n%%EOF\n"


def exchange_seeds():
    fdf = (b"%FDF-1.2\n1 0 obj\n<< /FDF << /Annots [2 0 R] /Fields [<< /T (name) /V (Ann) >>] "
           b">> >>\nendobj\n2 0 obj\n<< /Type /Annot /Subtype /Square /Rect [10 10 50 50] "
           b"/NM (S1) /Page 0 /Contents (note) >>\nendobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n")
    write("exchange", "comments.fdf", fdf)
    xfdf = (b'<?xml version="1.0" encoding="UTF-8"?>\n<xfdf xmlns="http://ns.adobe.com/xfdf/" '
            b'xml:space="preserve"><annots><square page="0" rect="10,10,50,50" name="S1" '
            b'color="#FF0000"><contents>note</contents></square></annots><fields><field '
            b'name="name"><value>Ann</value></field></fields></xfdf>\n')
    write("exchange", "comments.xfdf", xfdf)
    # Pop-up, reply, stamp with its appearance and font, free text with rich text, ink.
    ap = stream(b"BT /SF 9 Tf 2 5 Td (STAMP) Tj ET", b"/Type /XObject /Subtype /Form "
                b"/BBox [0 0 40 20] /Resources << /Font << /SF 8 0 R >> >>")
    write("exchange", "threads.fdf", fdf_file([
        b"<< /FDF << /Annots [2 0 R 3 0 R 4 0 R 5 0 R 6 0 R 9 0 R] >> >>",
        b"<< /Type /Annot /Subtype /Text /Rect [100 100 120 120] /NM (T1) /Page 0 /C [1 0 0] "
        b"/Popup 3 0 R /T (Ann) /Contents (Comment) /CreationDate (D:20240101120000Z) >>",
        b"<< /Type /Annot /Subtype /Popup /Rect [120 100 220 200] /Parent 2 0 R /Page 0 /Open true >>",
        b"<< /Type /Annot /Subtype /Text /Rect [100 100 120 120] /NM (R1) /IRT 2 0 R /Page 0 "
        b"/Contents (Reply) /RT /R >>",
        b"<< /Type /Annot /Subtype /Stamp /Rect [30 30 70 50] /NM (ST) /Page 1 /Name /Approved "
        b"/AP << /N 7 0 R >> >>",
        b"<< /Type /Annot /Subtype /FreeText /Rect [20 150 200 190] /NM (FT) /Page 0 "
        b"/DA (/HeBo 12 Tf 0 0 1 rg) /RC (<body><p>rich <b>text</b></p></body>) /Contents (rich text) >>",
        ap,
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        b"<< /Type /Annot /Subtype /Ink /Rect [10 200 100 300] /NM (IN) /Page 0 "
        b"/InkList [[10 200 50 250 100 300] [20 210 30 220]] /BS << /W 2 >> >>",
    ]))
    write("exchange", "threads.xfdf",
          b'<?xml version="1.0" encoding="UTF-8"?>\n<xfdf xmlns="http://ns.adobe.com/xfdf/" '
          b'xml:space="preserve"><annots>'
          b'<text page="0" rect="100,100,120,120" name="T1" title="Ann" icon="Comment" '
          b'date="D:20240101120000Z" color="#FF0000"><contents>one&#13;two</contents>'
          b'<popup page="0" rect="120,100,220,200" open="yes"/></text>'
          b'<text page="0" rect="100,100,120,120" name="R1" inreplyto="T1" replyType="reply">'
          b'<contents>Reply</contents></text>'
          b'<freetext page="0" rect="20,150,200,190" name="FT" width="1">'
          b'<contents-richtext><body xmlns="http://www.w3.org/1999/xhtml"><p>rich <b>text</b></p>'
          b'</body></contents-richtext><defaultappearance>/Helv 12 Tf 0 g</defaultappearance>'
          b'</freetext>'
          b'<line page="0" rect="10,10,200,200" name="L1" start="10,10" end="200,200" '
          b'head="OpenArrow" tail="None"/>'
          b'<polygon page="1" rect="10,10,100,100" name="P1"><vertices>10,10;100,10;50,100'
          b'</vertices></polygon>'
          b'<ink page="0" rect="30,60,200,160" name="I1" width="3"><inklist>'
          b'<gesture>40,70;80,150;120,80</gesture></inklist></ink>'
          b'<highlight page="0" rect="40,200,160,220" name="H1" '
          b'coords="40,220,160,220,40,200,160,200"/>'
          b'</annots></xfdf>\n')


def form_data_seeds():
    """Inputs of qx_fuzz_form_data: a byte choosing the reader, then the file."""
    fdf = fdf_file([b"<< /FDF << /Fields [<< /T (name) /V (Bea) >> << /T (agree) /V /Yes >> "
                    b"<< /T (colour) /V (b) >> << /T (rich) /V (new) /RV (<body><p>new <i>rich</i>"
                    b"</p></body>) >> << /T (missing) /V (x) >>] >> >>"])
    xfdf = (b'<?xml version="1.0" encoding="UTF-8"?><xfdf xmlns="http://ns.adobe.com/xfdf/">'
            b'<fields><field name="name"><value>Cid</value></field><field name="agree"><value>Yes'
            b'</value></field><field name="colour"><value>green</value></field></fields></xfdf>')
    xml = (b'<?xml version="1.0" encoding="UTF-8"?><fields xmlns:xfdf="http://ns.adobe.com/xfdf-'
           b'transition/"><name>Dee</name><agree>Yes</agree><colour>red</colour>'
           b'<rich xfdf:original="rich">plain</rich></fields>')
    text = b"name\tagree\tcolour\r\nEve\tYes\tgreen\r\n"
    write("form_data", "fdf_file", b"\x00" + fdf)
    write("form_data", "fdf_bytes", b"\x01" + fdf)
    write("form_data", "xfdf", b"\x02" + xfdf)
    write("form_data", "xml", b"\x03" + xml)
    write("form_data", "text", b"\x04" + text)
    # The import-data action: its file's extension is chosen by the byte's sixth parts.
    for i, body in enumerate([fdf, xfdf, xml, text]):
        write("form_data", "action_%d" % i, bytes([5 + 6 * i]) + body)


def clipboard_item(subtype, entries, extra=b""):
    return (b'<Annot ObjNum="10"><Type Type="4" Value="Annot"/><Subtype Type="4" Value="' +
            subtype + b'"/>' + entries + extra + b"</Annot>")


def numbers(values):
    return b"".join(b'<Item Type="2" Value="%d.000000"/>' % v for v in values)


def clipboard_seeds():
    """The annotation clipboard's private format, as Copy writes it."""
    rect = b'<Rect Type="5">' + numbers([40, 40, 120, 100]) + b"</Rect>"
    colour = b'<C Type="5"><Item Type="2" Value="1.000000"/>' + numbers([0, 0]) + b"</C>"
    square = clipboard_item(b"Square", rect + colour + b'<NM Type="3" Value="S1"/>'
                            b'<T Type="3" Value="Ann"/><Contents Type="3" Value="note"/>'
                            b'<BS Type="6"><W Type="2" Value="2.000000"/></BS>')
    write("clipboard", "square.xml", b"<QelPDF>\r\n" + square + b"\r\n</QelPDF>\r\n\0")
    note = clipboard_item(
        b"Text", rect + b'<Name Type="4" Value="Comment"/><Contents Type="3" Value="hello"/>'
        b'<RC Type="3" Value="&lt;body&gt;&lt;p&gt;hello&lt;/p&gt;&lt;/body&gt;"/>',
        b'<Popup><Type Type="4" Value="Annot"/><Subtype Type="4" Value="Popup"/>' + rect +
        b'<Open Type="1" Value="1"/></Popup><Reply><Reply><Type Type="4" Value="Annot"/>'
        b'<Subtype Type="4" Value="Text"/>' + rect + b'<Contents Type="3" Value="answer"/>'
        b"</Reply></Reply>")
    write("clipboard", "note_thread.xml", b"<QelPDF>\r\n" + note + b"\r\n</QelPDF>\r\n\0")
    data = base64.b64encode(b"0 0 1 rg 0 0 40 20 re f")
    stamp = clipboard_item(
        b"Stamp", rect + b'<AP Type="6"><N Type="9" ObjNum="12"><N Type="7"><N Type="6">'
        b'<Type Type="4" Value="XObject"/><Subtype Type="4" Value="Form"/><BBox Type="5">' +
        numbers([0, 0, 40, 20]) + b'</BBox></N><Stream Type="7" Value="' + data +
        b'" Size="%d"/></N></N></AP>' % len(data))
    write("clipboard", "stamp.xml", b"<QelPDF>\r\n" + stamp + b"\r\n</QelPDF>\r\n\0")
    free = clipboard_item(b"FreeText", rect + b'<DA Type="3" Value="/Helv 12 Tf 0 0 1 rg"/>'
                          b'<Contents Type="3" Value="typed"/><IT Type="4" Value="FreeTextCallout"/>'
                          b'<CL Type="5">' + numbers([10, 10, 40, 40, 40, 60]) + b"</CL>")
    ink = clipboard_item(b"Ink", rect + b'<InkList Type="5"><Item Type="5">' +
                         numbers([40, 40, 80, 90, 120, 50]) + b"</Item></InkList>")
    link = (b'<Annot ObjNum="20"><Type Type="4" Value="Annot"/><Subtype Type="4" Value="Link"/>' +
            rect + b'<A Type="6"><S Type="4" Value="URI"/><URI Type="3" Value="https://example.com"/>'
            b"</A></Annot>")
    hexed = clipboard_item(b"Square", rect + b'<Contents Type="3" Value="feff00e9" Hex="1"/>')
    write("clipboard", "several.xml", b"<QelPDF>\r\n" + b"\r\n".join([free, ink, link, hexed]) +
          b"\r\n</QelPDF>\r\n\0")


def policy_seeds():
    """The security-policy store; passwords stand in their protected form (any text here)."""
    def policy(name, kind, extra):
        return (b"<Policy><PolicyName>" + name + b"</PolicyName><PolicyDesc>d</PolicyDesc><Type>" +
                kind + b"</Type><Metadata>1</Metadata><Cipher>2</Cipher><KeyBytes>16</KeyBytes>"
                b"<ModifyDate>2024-01-01T12:00:00</ModifyDate>" + extra + b"</Policy>")
    write("policies", "MervalonPDE_Policies.xml",
          b'<?xml version="1.0" encoding="utf-8"?>\n<PolicyLib>' +
          policy(b"Open", b"0", b"<UserPwd>AAAA</UserPwd><OwnerPwd></OwnerPwd><Permission>-4"
                 b"</Permission>") +
          policy(b"Certificates", b"1", b"<MultPermission/>") +
          b"<Policy><PolicyName>Attachments</PolicyName><AttachmentOnly>1</AttachmentOnly>"
          b"<Cipher>1</Cipher><KeyBytes>32</KeyBytes></Policy></PolicyLib>\n")
    write("policies", "empty.xml", b'<?xml version="1.0" encoding="utf-8"?>\n<PolicyLib/>\n')


def ocr_archive_seeds():
    """Add-on archives: files and folders, a compressed item, and items that may not be written
    (a parent step, an absolute path, a link)."""
    import io
    import zipfile

    def item(name, mode=None):
        info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
        if mode is not None:
            info.external_attr = mode << 16
        return info
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as z:
        z.writestr(item("engine/", 0o40755), b"")
        z.writestr(item("engine/ocr.dat"), b"engine data " * 8)
        z.writestr(item("readme.txt"), b"stored")
        z.writestr(item("engine/packed.bin"), b"a" * 2000, compress_type=zipfile.ZIP_DEFLATED)
    write("ocr_archive", "engine.zip", out.getvalue())
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as z:
        z.writestr(item("../outside.txt"), b"no")
        z.writestr(item("/absolute.txt"), b"no")
        z.writestr(item("link", 0o120777), b"/etc/passwd")
        z.writestr(item("kept.txt"), b"yes")
    write("ocr_archive", "unsafe.zip", out.getvalue())


def richtext_seeds():
    head = ('<?xml version="1.0"?><body xmlns="http://www.w3.org/1999/xhtml" '
            'xmlns:xfa="http://www.xfa.org/schema/xfa-data/1.0/" xfa:APIVersion="Acrobat:9.0.0" '
            'xfa:spec="2.0.2">')
    write("richtext", "styled.xhtml", (head + '<p dir="ltr" style="text-align:center">a<b>b</b>'
          '<i>c</i><span style="font-size:14pt;color:#ff0000;font-family:Courier;'
          'text-decoration:underline;letter-spacing:1pt">d</span></p><p>e&#x20;f</p></body>')
          .encode("utf-8"))
    write("richtext", "nested.xhtml", (head + "<p>" + "<span>" * 80 + "x" + "</span>" * 80 +
                                       "</p></body>").encode("utf-8"))
    write("richtext", "plain.txt", b"plain < text")


def paragraph_seeds():
    info = (b'<?xml version="1.0" encoding="UTF-8" ?><xmlParaInfo><RectsInfo '
            b'Rect="72.000000,700.000000,300.000000,720.000000;10,10,20,20;"/>\r\n'
            b'</xmlParaInfo>\r\n')
    links = (b'<?xml version="1.0" encoding="UTF-8" ?><xmlParaLinks><Link><Item Page="0" '
             b'Rect="72,700,300,720"/><Item Page="0" Rect="10,10,20,20"/></Link></xmlParaLinks>')
    write("paragraphs", "info_and_links.xml", info + b"\0" + links)


def png(width, height, rows):
    import struct
    import zlib

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff))
    raw = b"".join(b"\0" + r for r in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0,
            0)) + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def image_seeds():
    import struct
    import zlib

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff))
    write("image", "rgba.png", png(2, 2, [b"\xff\0\0\xff\0\xff\0\x80", b"\0\0\xff\xff\0\0\0\0"]))
    bmp_pixels = b"\0\0\xff\0\xff\0\0\0"  # 2 x 1, 24-bit, padded to 8 bytes
    bmp = (b"BM" + (54 + len(bmp_pixels)).to_bytes(4, "little") + b"\0\0\0\0" +
           (54).to_bytes(4, "little") + (40).to_bytes(4, "little") + (2).to_bytes(4, "little") +
           (1).to_bytes(4, "little") + (1).to_bytes(2, "little") + (24).to_bytes(2, "little") +
           b"\0" * 24 + bmp_pixels)
    write("image", "two.bmp", bmp)
    gif = (b"GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00"
           b"\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;")
    write("image", "dot.gif", gif)
    # Resolution and orientation beside the pixels: a PNG's pHYs and eXIf, a GIF of two frames.
    exif = (b"MM\0\x2a\0\0\0\x08\0\x01" + struct.pack(">HHIHH", 274, 3, 1, 6, 0) + b"\0" * 4)
    phys = chunk(b"pHYs", struct.pack(">IIB", 11811, 11811, 1))
    plain = png(2, 2, [b"\xff\0\0\xff\0\xff\0\x80", b"\0\0\xff\xff\0\0\0\0"])
    write("image", "phys-exif.png", plain[:33] + phys + chunk(b"eXIf", exif) + plain[33:])
    frame = b"!\xf9\x04\x00\x0a\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00"
    write("image", "two-frames.gif", gif[:13 + 6] + frame + frame + b";")


def text_seeds():
    write("command_line", "open_page.args",
          b"/A\0page=2&zoom=150&nameddest=intro\0/p\0-pwd\0secret\0file.pdf\0--")
    write("command_line", "raw.args", b"arg=/print file.pdf\0/Embedding")
    write("url", "web.txt", b"https://example.com/a%20b?x=1#frag")
    write("url", "mailto.txt", b"mailto:ann@example.com?subject=Hi&body=a%0Ab")
    write("url", "local.txt", b"file:///tmp/doc.pdf#page=2")


def auto_complete_seeds():
    def utf16(text):
        return b"\xff\xfe" + text.encode("utf-16-le")
    write("auto_complete", "AutoFnsd.vfd",
          utf16("Name=Form\r\nBegin=town\r\n3:00420065\r\n0:0041\r\nEnd\r\n"))


def xmp_seeds():
    write("xmp", "packet.xml",
          b'<?xpacket begin="" id="W5M0MpCehiHzreSzNTczkc9d"?><x:xmpmeta xmlns:x="adobe:ns:meta/">'
          b'<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"><rdf:Description '
          b'rdf:about="" xmlns:dc="http://purl.org/dc/elements/1.1/" '
          b'xmlns:xmp="http://ns.adobe.com/xap/1.0/"><dc:title><rdf:Alt><rdf:li '
          b'xml:lang="x-default">T</rdf:li></rdf:Alt></dc:title><xmp:ModifyDate>'
          b'2020-01-01T00:00:00Z</xmp:ModifyDate></rdf:Description></rdf:RDF></x:xmpmeta>'
          b'<?xpacket end="w"?>')


def pkcs12_seeds():
    import subprocess
    import tempfile
    if shutil.which("openssl") is None:
        return
    with tempfile.TemporaryDirectory() as tmp:
        key, cert, p12 = (os.path.join(tmp, n) for n in ("k.pem", "c.pem", "id.p12"))
        try:
            subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:1024", "-nodes", "-keyout",
                            key, "-out", cert, "-subj", "/CN=Fuzz", "-days", "1"], check=True,
                           capture_output=True)
            subprocess.run(["openssl", "pkcs12", "-export", "-inkey", key, "-in", cert,
                            "-passout", "pass:fuzz", "-out", p12], check=True, capture_output=True)
            der = subprocess.run(["openssl", "x509", "-in", cert, "-outform", "DER"], check=True,
                                 capture_output=True).stdout
        except (OSError, subprocess.CalledProcessError):
            return
        with open(p12, "rb") as f:
            write("pkcs12", "id.p12", f.read())
        with open(cert, "rb") as f:
            write("pkcs12", "cert.pem", f.read())
        write("pkcs12", "cert.der", der)


# The bytes qx_fuzz_signature verifies its input over.
SIGNED_PART = b"%PDF-1.7 signed bytes"


def cms_seeds():
    """CMS messages made by openssl: signed data over the signature target's bytes (detached,
    attached, RSASSA-PSS, SHA-1 and SHA-256) and enveloped data (AES-256, AES-128 and 3DES) for
    the recipients target, which opens them with a key of its own (so for nobody)."""
    import subprocess
    import tempfile
    if shutil.which("openssl") is None:
        return
    with tempfile.TemporaryDirectory() as tmp:
        key, cert, data = (os.path.join(tmp, n) for n in ("k.pem", "c.pem", "data"))
        with open(data, "wb") as f:
            f.write(SIGNED_PART)

        def cms(*args):
            return subprocess.run(["openssl", "cms", *args], check=True,
                                  capture_output=True).stdout
        try:
            subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                            key, "-out", cert, "-subj", "/CN=Fuzz Signer", "-days", "1"],
                           check=True, capture_output=True)
            sign = ["-sign", "-binary", "-in", data, "-signer", cert, "-inkey", key,
                    "-outform", "DER"]
            write("cms", "signed-detached.p7s", cms(*sign))
            write("cms", "signed-detached-sha1.p7s", cms(*sign, "-md", "sha1"))
            write("cms", "signed-attached.p7s", cms(*sign, "-nodetach"))
            write("cms", "signed-pss.p7s", cms(*sign, "-keyopt", "rsa_padding_mode:pss"))
            write("cms", "signed-no-attributes.p7s", cms(*sign, "-noattr"))
            # Enveloped for the recipients target's fixed key (and for another one).
            recipient = os.path.join(tmp, "r.pem")
            subprocess.run(["openssl", "x509", "-inform", "DER", "-in",
                            os.path.join(HERE, "recipient-cert.der"), "-out", recipient],
                           check=True, capture_output=True)
            encrypt = ["-encrypt", "-binary", "-in", data, "-outform", "DER"]
            write("cms", "enveloped-aes256.p7m", cms(*encrypt, "-aes256", recipient))
            write("cms", "enveloped-aes128.p7m", cms(*encrypt, "-aes128", recipient))
            write("cms", "enveloped-3des.p7m", cms(*encrypt, "-des3", recipient))
            write("cms", "enveloped-aes256-oaep.p7m",
                  cms(*encrypt, "-aes256", "-recip", recipient, "-keyopt",
                      "rsa_padding_mode:oaep"))
            write("cms", "enveloped-two-recipients.p7m",
                  cms(*encrypt, "-aes128", cert, recipient))
            write("cms", "enveloped-for-another.p7m", cms(*encrypt, "-aes256", cert))
        except (OSError, subprocess.CalledProcessError):
            return


def sfnt(tables):
    """A font file of the tables (a dict of tag to bytes), each 4-aligned."""
    import struct
    out = bytearray(struct.pack(">IHHHH", 0x00010000, len(tables), 0, 0, 0))
    out += bytes(16 * len(tables))
    for i, tag in enumerate(sorted(tables)):
        data = tables[tag]
        at = len(out)
        out += data + bytes(-len(data) % 4)
        padded = data + bytes(-len(data) % 4)
        checksum = sum(struct.unpack(">%dI" % (len(padded) // 4), padded)) & 0xFFFFFFFF
        out[12 + 16 * i:28 + 16 * i] = struct.pack(">4sIII", tag.encode(), checksum, at, len(data))
    return bytes(out)


def simple_glyph(points):
    import struct
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    g = struct.pack(">hhhhhHH", 1, min(xs), min(ys), max(xs), max(ys), len(points) - 1, 0)
    g += bytes([1]) * len(points)
    for values in (xs, ys):
        last = 0
        for v in values:
            g += struct.pack(">h", v - last)
            last = v
    return g + bytes(len(g) % 2)


def truetype_font(short_offsets):
    """Glyphs: a square, a space, a triangle, a composite of both with a scale and a matrix."""
    import struct
    glyphs = [simple_glyph([(100, 0), (100, 700), (500, 700), (500, 0)]), b"",
              simple_glyph([(0, 0), (300, 600), (600, 0)])]
    glyphs.append(struct.pack(">hhhhh", -1, 0, 0, 900, 800)
                  + struct.pack(">HHhhH", 0x0001 | 0x0002 | 0x0008 | 0x0020, 2, 300, 100, 0x2000)
                  + struct.pack(">HHbbhhhh", 0x0002 | 0x0080, 0, 10, 20, 0x4000, 0, 0, 0x4000))
    glyf, loca = b"", b""
    for g in glyphs + [b""]:
        loca += struct.pack(">H", len(glyf) // 2) if short_offsets else struct.pack(">I", len(glyf))
        glyf += g
    head = struct.pack(">IIIIHH16xhhhhHHhhh", 0x00010000, 0x00010000, 0, 0x5F0F3CF5, 11, 1000,
                       0, 0, 900, 800, 0, 8, 2, 0 if short_offsets else 1, 0)
    maxp = struct.pack(">IH13H", 0x00010000, len(glyphs), 64, 4, 64, 4, 2, 0, 0, 0, 0, 0, 0, 4, 2)
    hhea = struct.pack(">I15hH", 0x00010000, 800, -200, 0, 1000, 0, 0, 900, 1, 0, 0, 0, 0, 0, 0,
                       0, 2)
    hmtx = struct.pack(">hhhhhh", 600, 100, 250, 0, 0, 0)
    os2 = struct.pack(">HhHHH", 0, 500, 400, 5, 0x0008) + bytes(68)
    return sfnt({"glyf": glyf, "loca": loca, "head": head, "maxp": maxp, "hhea": hhea,
                 "hmtx": hmtx, "vhea": hhea, "vmtx": hmtx, "OS/2": os2, "name": b"\0\0\0\0\0\6",
                 "cvt ": b"\0\0", "prep": b"\xb0\0"})


def eexec_encrypt(data, key):
    out = bytearray()
    for p in data:
        c = p ^ (key >> 8)
        out.append(c)
        key = ((c + key) * 52845 + 22719) & 0xFFFF
    return bytes(out)


def type1_fonts():
    """A small Type 1 font with a seac glyph: binary eexec text, PFB and PFA."""
    def charstring(ops):
        out = bytearray(4)
        for op in ops:
            if isinstance(op, bytes):
                out += op
            elif -107 <= op <= 107:
                out.append(op + 139)
            elif op >= 108:
                out += bytes([(op - 108) // 256 + 247, (op - 108) % 256])
            else:
                out += bytes([(-op - 108) // 256 + 251, (-op - 108) % 256])
        return eexec_encrypt(bytes(out), 4330)
    hsbw, rmoveto, rlineto, closepath, endchar, seac = (b"\x0d", b"\x15", b"\x05", b"\x09",
                                                         b"\x0e", b"\x0c\x06")
    glyphs = [("B", [60, 620, hsbw, 0, 0, rmoveto, 0, 700, rlineto, 400, 0, rlineto, closepath,
                     endchar]),
              (".notdef", [0, 500, hsbw, endchar]),
              ("A", [20, 600, hsbw, 0, 0, rmoveto, 280, 700, rlineto, 280, -700, rlineto,
                     closepath, endchar]),
              ("acute", [0, 300, hsbw, 100, 750, rmoveto, 100, 150, rlineto, closepath, endchar]),
              ("Aacute", [20, 600, hsbw, 20, 150, 0, 65, 194, seac])]
    clear = (b"%!PS-AdobeFont-1.0: FuzzSmall 001\n11 dict begin\n/FontName /FuzzSmall def\n"
             b"/PaintType 0 def\n/FontType 1 def\n/FontMatrix [0.001 0 0 0.001 0 0] readonly def\n"
             b"/FontBBox {0 0 1000 1000} readonly def\n/Encoding StandardEncoding def\n"
             b"currentdict end\ncurrentfile eexec\n")
    private = (b"\1\2\3\4dup /Private 8 dict dup begin\n"
               b"/-|{string currentfile exch readstring pop}executeonly def\n"
               b"/|-{noaccess def}executeonly def\n/|{noaccess put}executeonly def\n"
               b"/lenIV 4 def\n/password 5839 def\n/BlueValues [] def\n"
               b"2 index /CharStrings %d dict dup begin\n" % len(glyphs))
    for name, ops in glyphs:
        cs = charstring(ops)
        private += b"/%s %d -| " % (name.encode(), len(cs)) + cs + b" |-\n"
    private += (b"end\nend\nreadonly put\nnoaccess put\ndup /FontName get exch definefont pop\n"
                b"mark currentfile closefile\n")
    cipher = eexec_encrypt(private, 55665)
    trailer = (b"0" * 64 + b"\n") * 8 + b"cleartomark\n"

    def segment(kind, data):
        return bytes([0x80, kind]) + len(data).to_bytes(4, "little") + data
    hexed = b"".join(cipher[i:i + 32].hex().encode() + b"\n" for i in range(0, len(cipher), 32))
    return {"small.t1": clear + cipher + b"\n" + trailer,
            "small.pfb": segment(1, clear) + segment(2, cipher) + segment(1, trailer) + b"\x80\x03",
            "small.pfa": clear + hexed + trailer}


def font_seeds():
    write("font", "small-short-loca.ttf", truetype_font(True))
    long_offsets = truetype_font(False)
    write("font", "small-long-loca.ttf", long_offsets)
    import struct
    collection = bytearray(struct.pack(">4sIIII", b"ttcf", 0x00010000, 2, 20, 20))
    face = bytearray(long_offsets)
    for i in range(struct.unpack(">H", face[4:6])[0]):
        at = 12 + 16 * i + 8
        face[at:at + 4] = struct.pack(">I", struct.unpack(">I", face[at:at + 4])[0] + 20)
    write("font", "small.ttc", bytes(collection + face))
    for name, data in type1_fonts().items():
        write("font", name, data)


if __name__ == "__main__":
    shutil.rmtree(OUT, ignore_errors=True)
    pdf_seeds()
    settings_seeds()
    lang_seeds()
    exchange_seeds()
    form_data_seeds()
    clipboard_seeds()
    policy_seeds()
    ocr_archive_seeds()
    richtext_seeds()
    paragraph_seeds()
    image_seeds()
    text_seeds()
    auto_complete_seeds()
    xmp_seeds()
    pkcs12_seeds()
    cms_seeds()
    font_seeds()
