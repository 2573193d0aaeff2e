"""Small one-page PDF documents written by hand (the privacy policy and the terms)."""


def _escape(text):
    return text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")


def make_pdf(title, lines):
    """A valid PDF 1.4 file showing the title and the lines in Helvetica."""
    ops = ["BT", "/F1 20 Tf", "72 760 Td", "(%s) Tj" % _escape(title), "/F1 12 Tf"]
    for line in lines:
        ops += ["0 -22 Td", "(%s) Tj" % _escape(line)]
    ops.append("ET")
    stream = "\n".join(ops).encode("latin-1")
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
        b"/Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        b"<< /Length %d >>\nstream\n" % len(stream) + stream + b"\nendstream",
    ]
    out = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for number, body in enumerate(objects, start=1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return bytes(out)


DOCUMENTS = {
    "PrivacyPolicy.pdf": ("Privacy Policy", [
        "This development site keeps the accounts, articles and media you give it",
        "in its own data folder on this machine and shares them with no one.",
        "Push devices you register are listed in your account details.",
    ]),
    "TermsOfService.pdf": ("Terms of Service", [
        "This is a development site for testing the client.",
        "Content you post here may be deleted whenever the site restarts.",
    ]),
}
