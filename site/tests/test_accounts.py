"""Accounts: who-am-I, the sign-in family, reset, name check, registration, profile updates."""
import base64
import hashlib

from django.conf import settings
from django.contrib.auth import get_user_model
from django.core import mail

from pelk.models import Profile
from tests.helpers import PASSWORD, SiteTestCase

User = get_user_model()
APPLE = "001234.abcdef0123456789.0042"


def apple_password(apple_id):
    return hashlib.md5(apple_id.encode()).hexdigest().upper()


class WhoAmITests(SiteTestCase):
    def test_signed_out_names_no_account_with_a_non_empty_error(self):
        reply = self.json(self.get("/pelk/iam"))
        self.assertEqual(reply, {"error": "not login"})

    def test_signed_in_gives_the_whole_user_json(self):
        self.sign_in()
        reply = self.json(self.get("pelk/iam"))
        self.assertEqual(reply["accountID"], self.alice.id)
        self.assertEqual(reply["username"], "alice@example.com")
        self.assertEqual(reply["nickName"], "Ali")
        for key in ("firstName", "lastName", "email", "whatup", "mobile"):
            self.assertIsInstance(reply[key], str)
        self.assertIs(reply["email_verified"], False)
        self.assertEqual(reply["devices"], [])
        self.assertNotIn("error", reply)


class SignInTests(SiteTestCase):
    def load(self, query):
        return self.json(self.get("pelk/load?" + query))

    def test_site_sign_in_sets_a_persistent_login_cookie(self):
        reply = self.load("user=alice%40example.com&password=secret-pw&create=false")
        self.assertEqual(reply["accountID"], self.alice.id)
        cookie = self.client.cookies[settings.SESSION_COOKIE_NAME]
        self.assertTrue(cookie["expires"])
        self.assertEqual(self.json(self.get("pelk/iam"))["accountID"], self.alice.id)

    def test_refusals_are_status_200_with_an_error(self):
        cases = [
            ("user=alice%40example.com&password=wrong-pw&create=false", "Wrong"),
            ("user=nobody%40example.com&password=secret-pw&create=false", "Wrong"),
            ("user=alice%40example.com&password=secret-pw", "needs"),
            ("user=alice%40example.com&password=x12345&email=alice%40example.com&create=true",
             "already registered"),
            ("user=new%40example.com&password=short&email=new%40example.com&create=true",
             "at least"),
            ("user=not-an-email&password=secret-pw&email=not-an-email&create=true", "valid"),
            ("user=a%40b.com&password=secret-pw&email=c%40d.com&create=true", "valid"),
        ]
        for query, words in cases:
            with self.subTest(query=query):
                reply = self.load(query)
                self.assertIn(words, reply["error"])
                self.assertNotIn("accountID", reply)

    def test_sign_up_creates_a_signed_in_site_account(self):
        reply = self.load("user=new%40example.com&password=p%2Bss%3Dw%2Frd&"
                          "email=new%40example.com&create=true")
        self.assertEqual(reply["username"], "new@example.com")
        self.assertEqual(reply["email"], "new@example.com")
        self.assertEqual(self.json(self.get("pelk/iam"))["username"], "new@example.com")
        self.client.logout()
        again = self.load("user=new%40example.com&password=p%2Bss%3Dw%2Frd&create=false")
        self.assertEqual(again["accountID"], reply["accountID"])

    def test_site_names_ignore_letter_case(self):
        reply = self.load("user=ALICE%40Example.com&password=secret-pw&create=false")
        self.assertEqual(reply["accountID"], self.alice.id)
        taken = self.load("user=Bob%40example.com&password=secret-pw&email=Bob%40example.com&"
                          "create=true")
        self.assertIn("already registered", taken["error"])

    def test_apple_sign_in_creates_then_finds_the_account(self):
        query = "user=%s&password=%s&lastName=Doe&email=d%%40example.com&create=true" % (
            APPLE, apple_password(APPLE))
        first = self.load(query)
        self.assertEqual((first["username"], first["lastName"], first["firstName"]),
                         (APPLE, "Doe", ""))
        self.client.logout()
        second = self.load("user=%s&password=%s&create=true" % (APPLE, apple_password(APPLE)))
        self.assertEqual(second["accountID"], first["accountID"])
        self.assertEqual(Profile.objects.get(user_id=first["accountID"]).kind, Profile.APPLE)

    def test_apple_form_never_opens_a_site_account(self):
        name = "alice@example.com"
        reply = self.load("user=%s&password=%s&create=true" % (name, apple_password(name)))
        self.assertIn("error", reply)
        User.objects.create_user("site.id.7", password=PASSWORD)
        reply = self.load("user=site.id.7&password=%s&create=true" % apple_password("site.id.7"))
        self.assertIn("does not use Sign in with Apple", reply["error"])


class ResetAndNamesTests(SiteTestCase):
    def test_reset_answers_the_same_for_known_and_unknown_addresses(self):
        known = self.json(self.get("pelk/json_reset_password?email=alice%40example.com"))
        unknown = self.json(self.get("pelk/json_reset_password?email=zed%40example.com"))
        self.assertIsInstance(known["result"], str)
        self.assertEqual(known["result"].replace("alice", "zed"), unknown["result"])
        self.assertEqual([m.to for m in mail.outbox], [["alice@example.com"]])
        self.assertIn("error", self.json(self.get("pelk/json_reset_password?email=ab")))

    def test_name_check_answers_yes_only_for_a_free_name(self):
        for name, answer in (("free%40example.com", b"YES"), ("alice%40example.com", b"NO"),
                             ("", b"NO")):
            with self.subTest(name=name):
                self.assertEqual(self.get("pelk/is_available_username?username=" + name).content,
                                 answer)

    def test_register_creates_an_account_once(self):
        reply = self.json(self.get("/pelk/register?username=reg%40example.com&password=secret-pw"))
        self.assertEqual(reply["username"], "reg@example.com")
        again = self.json(self.get("/pelk/register?username=reg%40example.com&password=secret-pw"))
        self.assertIn("taken", again["error"])


class UpdateTests(SiteTestCase):
    def test_each_profile_member_is_stored_and_echoed(self):
        self.sign_in()
        cases = [("firstName", "Al%20B", "Al B"), ("lastName", "Caf%C3%A9", "Café"),
                 ("nickName", "line1%0Aline2", "line1\nline2"), ("whatup", "", ""),
                 ("mobile", "%2B4512345678", "+4512345678"),
                 ("email", "al%40example.org", "al@example.org")]
        for key, wire, value in cases:
            with self.subTest(key=key):
                reply = self.json(self.get("pelk/update?%s=%s" % (key, wire)))
                self.assertEqual(reply[key], value)
                self.assertEqual(self.json(self.get("pelk/iam"))[key], value)

    def test_refusals(self):
        self.assertEqual(self.json(self.get("pelk/update?nickName=x"))["error"], "not login")
        self.sign_in()
        for query in ("username=evil", "nickName=%s" % ("x" * 101), "email=nope", ""):
            with self.subTest(query=query):
                self.assertIn("error", self.json(self.get("pelk/update?" + query)))
        self.assertEqual(User.objects.get(id=self.alice.id).username, "alice@example.com")

    def test_a_new_email_is_no_longer_verified(self):
        Profile.objects.filter(user=self.alice).update(email_verified=True)
        self.sign_in()
        self.assertIs(self.json(self.get("pelk/update?email=a2%40example.com"))["email_verified"],
                      False)


class FaceInUserJsonTests(SiteTestCase):
    def test_face_travels_as_base64(self):
        Profile.objects.filter(user=self.alice).update(face=b"\x89PNG\r\n\x1a\nxyz")
        self.sign_in()
        face = self.json(self.get("pelk/iam"))["face"]
        self.assertEqual(base64.b64decode(face), b"\x89PNG\r\n\x1a\nxyz")
