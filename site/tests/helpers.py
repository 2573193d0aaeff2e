"""What the site's tests share: requests written the way the client writes them."""
import hashlib
import json

from django.contrib.auth import get_user_model
from django.test import Client, TestCase

from articles.models import Article
from pelk.models import Profile
from pelksite.pictures import make_png

KEY = "Qz7m"
BOUNDARY = "TolmevardPostRequest"
PASSWORD = "secret-pw"


def digest(path, key=KEY):
    text = path[1:] if path.startswith("/") else path
    return hashlib.md5((text + key).encode("utf-8")).hexdigest().upper()


def wire(path):
    """The request target the client sends for a caller's path."""
    return path if path.startswith("/") else "/" + path


def multipart(parts):
    """The client's multipart body: each (name, content[, filename]) part opens with its own
    delimiter and ends with the closing one."""
    body = b""
    for part in parts:
        name, content = part[0], part[1]
        content = content.encode("utf-8") if isinstance(content, str) else content
        if len(part) > 2:
            disposition = 'Content-Disposition: form-data; name="%s"; filename="%s"\r\n' % (
                name, part[2])
        else:
            disposition = 'Content-Disposition: form-data; name="%s";\r\n' % name
        body += (b"\r\n--" + BOUNDARY.encode() + b"\r\n" + disposition.encode("utf-8")
                 + b"Content-Type:application/octet-stream\r\n"
                 + b"Content-Transfer-Encoding: binary\r\n\r\n" + content
                 + b"\r\n--" + BOUNDARY.encode() + b"--\r\n")
    return body


def small_png(size=8, colour=(200, 30, 30)):
    return make_png(size, size, lambda x, y: colour)


class SiteTestCase(TestCase):
    """A client that signs GETs and form POSTs like the real one, and a few accounts."""

    def setUp(self):
        self.client = Client()
        User = get_user_model()
        self.alice = User.objects.create_user("alice@example.com", "alice@example.com", PASSWORD,
                                              first_name="Alice", last_name="Martin")
        Profile.objects.create(user=self.alice, nick_name="Ali")
        self.bob = User.objects.create_user("bob@example.com", "bob@example.com", PASSWORD)
        Profile.objects.create(user=self.bob)

    def get(self, path, sign=True, client=None, **headers):
        if sign:
            headers["HTTP_PELKSERVERVERIFY"] = digest(path)
        return (client or self.client).get(wire(path), **headers)

    def post_form(self, path, body, sign=True, content_type="application/x-www-form-urlencoded"):
        headers = {"HTTP_PELKSERVERVERIFY": digest(path)} if sign else {}
        return self.client.generic("POST", wire(path), body.encode("utf-8"), content_type,
                                   **headers)

    def post_multipart(self, path, parts):
        return self.client.generic("POST", wire(path), multipart(parts),
                                   "multipart/form-data; boundary=" + BOUNDARY)

    def json(self, reply, status=200):
        self.assertEqual(reply.status_code, status, reply.content[:300])
        return json.loads(reply.content.decode("utf-8"))

    def sign_in(self, user=None):
        self.client.force_login(user or self.alice)

    def article(self, author=None, **fields):
        return Article.objects.create(author=author or self.alice, **fields)
