"""The verification digest: MD5 of the request target (one leading "/" removed) plus the key.

The client hashes the path exactly as its caller wrote it. Its HTTP stack may then
percent-encode characters an address does not allow inside values it sends unencoded, so
besides the raw target we also accept the target with those values' escapes decoded. The
client's own encoders leave control characters (a Tab, and for form values also CR and LF) as
they are, which the stack then escapes; since the encoders escape "%" itself, an escape of a
control character in an encoded value can only be the stack's, and decoding exactly those
gives back what the client hashed.
"""
import hashlib
import hmac
import re
from urllib.parse import unquote

from django.conf import settings

# Query members whose values the client sends without encoding of its own.
RAW_MEMBERS = {
    "deviceToken", "model", "systemName", "systemVersion", "accountID", "bundle", "userid",
    "id", "topic", "value", "article_id", "after", "debug",
}


def digest(text, key=None):
    if text.startswith("/"):
        text = text[1:]
    key = settings.PELK_VERIFY_KEY if key is None else key
    return hashlib.md5((text + key).encode("utf-8")).hexdigest().upper()


def _decode_members(query, names):
    pieces = []
    for piece in query.split("&"):
        name, eq, value = piece.partition("=")
        if eq and name in names:
            value = unquote(value, errors="surrogateescape")
        pieces.append(name + eq + value)
    return "&".join(pieces)


_CONTROL_ESCAPE = re.compile(r"%([01][0-9A-Fa-f]|7[Ff])")


def _decode_controls(query, keep_line_breaks):
    """The query with the stack's escapes of control characters undone. The query encoder
    escapes CR and LF itself (those escapes stay); the form encoder leaves them too."""
    def decode(match):
        code = int(match.group(1), 16)
        if keep_line_breaks and code in (0x0A, 0x0D):
            return match.group(0)
        return chr(code)
    return _CONTROL_ESCAPE.sub(decode, query)


# Members whose values the client form-encodes: the stack escapes their CR and LF, which the
# query encoder of every other member escapes itself.
FORM_MEMBERS = {
    "/pelk/load": {"user", "password", "firstName", "lastName", "email"},
    "/pelk/json_reset_password": {"email"},
    "/pelk/register": {"username", "password"},
    "/pelk/freshNotificationToken": {"name", "model", "systemName", "systemVersion", "bundle"},
}


def _decode_controls_by_member(query, form_members):
    pieces = []
    for piece in query.split("&"):
        name, eq, value = piece.partition("=")
        pieces.append(name + eq + _decode_controls(value, keep_line_breaks=name not in form_members))
    return "&".join(pieces)


def candidates(request):
    """The texts a client may have hashed for this request, most likely first."""
    raw = request.META.get("RAW_URI")
    query = request.META.get("QUERY_STRING", "")
    path = request.path
    with_query = (lambda q: path + "?" + q) if query else (lambda q: path)
    texts = []
    if raw:
        texts.append(raw)
    if not query:
        texts.append(path + "?")  # a caller's path may end with an empty query
    texts.append(with_query(query))
    texts.append(with_query(_decode_members(query, RAW_MEMBERS)))
    # "user" is raw for Sign in with Apple and encoded for a site sign-in.
    texts.append(with_query(_decode_members(query, RAW_MEMBERS | {"user"})))
    texts.append(with_query(unquote(query, errors="surrogateescape")))
    for decoded in (query, _decode_members(query, RAW_MEMBERS),
                    _decode_members(query, RAW_MEMBERS | {"user"})):
        texts.append(with_query(_decode_controls(decoded, keep_line_breaks=True)))
        texts.append(with_query(_decode_controls(decoded, keep_line_breaks=False)))
    form_members = FORM_MEMBERS.get(path, set())
    if form_members:
        texts.append(with_query(_decode_controls_by_member(query, form_members)))
    # A next-page address may be used as a full address.
    origin = request.scheme + "://" + request.get_host()
    texts += [origin + t for t in list(texts) if t.startswith("/")]
    seen = []
    for t in texts:
        if t not in seen:
            seen.append(t)
    return seen


def verified(request, given):
    given = given.strip().upper().encode("utf-8", "replace")
    ok = False
    for text in candidates(request):
        try:
            ok |= hmac.compare_digest(digest(text).encode("ascii"), given)
        except UnicodeEncodeError:
            continue
    return ok
