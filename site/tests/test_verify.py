"""The verification header: right, wrong and missing digests on every kind of request."""
from urllib.parse import quote

from django.test import RequestFactory, SimpleTestCase

from pelksite import verify
from tests.helpers import SiteTestCase, digest


class DigestTests(SimpleTestCase):
    def test_digest_drops_one_leading_slash_and_appends_the_key(self):
        self.assertEqual(verify.digest("pelk/iam", "abcd"), "33ABC90425E627B17F415B95D87547BA")
        self.assertEqual(verify.digest("/pelk/iam", "abcd"), "33ABC90425E627B17F415B95D87547BA")
        self.assertEqual(verify.digest("/article/json_add_comment.html?id=42", "abcd"),
                         "778F818378D66861EDAC46A512E6FDB7")
        self.assertEqual(verify.digest("https://example.org/article/articles_json.html?page=2",
                                       "abcd"), "7ED461E1EEF8B8F3CDB0F2D331C55FBC")

    def test_raw_values_escaped_by_the_http_stack_still_verify(self):
        caller = ("pelk/freshNotificationToken?deviceToken=0a&name=Ann%27s%20Mac&"
                  "model=Mac Book&systemName=Debian GNU/Linux&systemVersion=12 é")
        on_wire = "/" + quote(caller, safe="/?&=%'")
        request = RequestFactory().get(on_wire, HTTP_PELKSERVERVERIFY=digest(caller))
        request.META["RAW_URI"] = on_wire
        self.assertTrue(verify.verified(request, digest(caller)))
        self.assertFalse(verify.verified(request, digest(caller + "x")))

    def test_control_characters_the_encoders_leave_verify_once_the_stack_escaped_them(self):
        controls = "".join(chr(c) for c in list(range(0x20)) + [0x7F])
        for caller in ("pelk/update?nickName=Ali%20ce\tTab",
                       "pelk/update?whatup=" + controls.replace("\r", "%0D").replace("\n", "%0A"),
                       "pelk/load?user=a%40b.c&password=" + controls + "&create=false"):
            with self.subTest(caller=caller):
                on_wire = "/" + "".join("%%%02X" % ord(c) if ord(c) < 0x20 or c == "\x7f" else c
                                        for c in caller)
                request = RequestFactory().get(on_wire)
                self.assertTrue(verify.verified(request, digest(caller)))
                # An escape the client wrote itself is not undone.
                self.assertFalse(verify.verified(request, digest(on_wire)[:-1] + "0"))
        literal = "pelk/update?nickName=%2509"  # a typed "%09": the encoder escaped its "%"
        request = RequestFactory().get("/" + literal)
        self.assertTrue(verify.verified(request, digest(literal)))
        self.assertFalse(verify.verified(request, digest("pelk/update?nickName=%\t")))

    def test_apple_user_identifier_is_raw_too(self):
        caller = "pelk/load?user=00 12.ab&password=X&create=true"
        request = RequestFactory().get("/" + caller.replace(" ", "%20"))
        self.assertTrue(verify.verified(request, digest(caller)))


class HeaderTests(SiteTestCase):
    def test_right_wrong_and_missing_on_a_get(self):
        cases = [(digest("pelk/iam"), 200), (digest("pelk/iam").lower(), 200),
                 (digest("pelk/iam", "zzzz"), 403), ("", 403), (None, 200)]
        for given, status in cases:
            with self.subTest(given=given):
                headers = {} if given is None else {"HTTP_PELKSERVERVERIFY": given}
                reply = self.client.get("/pelk/iam", **headers)
                self.assertIn("error", self.json(reply, status=status))

    def test_the_query_is_part_of_the_digest_and_the_body_is_not(self):
        article = self.article()
        self.sign_in()
        path = "/article/json_add_comment.html?id=%d" % article.id
        ok = self.client.generic("POST", path, b"text=hi", "application/x-www-form-urlencoded",
                                 HTTP_PELKSERVERVERIFY=digest(path))
        self.assertEqual(self.json(ok)["result"], "1")
        other = self.client.generic("POST", path, b"text=hi",
                                    "application/x-www-form-urlencoded",
                                    HTTP_PELKSERVERVERIFY=digest("/article/json_add_comment.html"))
        self.assertIn("PELKSERVERVERIFY", self.json(other, status=403)["error"])
        self.assertEqual(article.comments.count(), 1)

    def test_a_full_next_page_address_verifies(self):
        address = "http://testserver/article/articles_json.html?page=1"
        reply = self.client.get("/article/articles_json.html?page=1",
                                HTTP_PELKSERVERVERIFY=digest(address))
        self.assertEqual(self.json(reply)["result"], [])

    def test_uploads_and_downloads_pass_without_the_header(self):
        self.sign_in()
        self.assertEqual(self.post_multipart("pelk/updateface", []).status_code, 200)
        self.assertEqual(self.client.get("/static/PrivacyPolicy.pdf").status_code, 200)


class MalformedInputTests(SiteTestCase):
    def test_odd_requests_answer_json(self):
        cases = [("/article/articles_json.html?topic=%FF%FE", {}, 200),
                 ("/pelk/userface?id=%00", {}, 400),
                 ("/article/article_%FF_json.html", {}, 404),
                 ("/pelk/load?user=%FF&password=%FF&create=false", {}, 200),
                 ("/pelk/iam", {"HTTP_PELKSERVERVERIFY": "\u00e9"}, 403),
                 ("/nothing/here", {}, 404)]
        for path, headers, status in cases:
            with self.subTest(path=path, headers=headers):
                reply = self.client.get(path, **headers)
                self.assertEqual(reply.status_code, status)
                self.assertTrue(reply["Content-Type"].startswith("application/json"))

    def test_wrong_method_is_405_json(self):
        reply = self.client.post("/pelk/iam")
        self.assertIn("not allowed", self.json(reply, status=405)["error"])
