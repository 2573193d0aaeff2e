"""Push devices (listed in the user JSON) and the notifications one user sends another."""
import json

from pelk.models import Device, PushNotification
from tests.helpers import SiteTestCase

TOKEN = "0a1b2c3d4e5f60718293a4b5c6d7e8f9"


class DeviceTests(SiteTestCase):
    def register(self, extra=""):
        return self.json(self.get(
            "pelk/freshNotificationToken?deviceToken=%s&name=Ann%%27s%%20Mac&model=Mac&"
            "systemName=Linux&systemVersion=6.1%s" % (TOKEN, extra)))

    def test_signed_in_device_is_listed_under_devices(self):
        self.sign_in()
        reply = self.register("&accountID=%d&bundle=org.example.app" % self.alice.id)
        self.assertEqual(reply["result"]["accountID"], self.alice.id)
        devices = self.json(self.get("pelk/iam"))["devices"]
        self.assertEqual([(d["name"], d["model"], d["bundle"], d["debug"]) for d in devices],
                         [("Ann's Mac", "Mac", "org.example.app", False)])

    def test_account_binding_needs_that_account_signed_in(self):
        cases = [("signed out", None, "&accountID=%d"), ("another account", "bob", "&accountID=%d"),
                 ("no account id", "alice", "")]
        for label, who, extra in cases:
            with self.subTest(label):
                self.client.logout()
                if who:
                    self.sign_in(getattr(self, who))
                reply = self.register(extra % self.alice.id if "%d" in extra else extra)
                self.assertIsNone(reply["result"]["accountID"])
                self.assertIsNone(Device.objects.get(token=TOKEN).user)

    def test_re_registration_moves_the_token_and_marks_development(self):
        self.register()
        self.sign_in()
        self.register("&accountID=%d&debug=development" % self.alice.id)
        device = Device.objects.get(token=TOKEN)
        self.assertEqual((device.user, device.development), (self.alice, True))
        self.assertEqual(Device.objects.count(), 1)

    def test_bad_token_is_refused(self):
        for token in ("", "xyz", "a" * 300):
            with self.subTest(token=token):
                reply = self.json(self.get("pelk/freshNotificationToken?deviceToken=" + token))
                self.assertIn("error", reply)


class NotificationTests(SiteTestCase):
    def test_notification_is_recorded_for_the_target_user(self):
        Device.objects.create(token=TOKEN, user=self.bob)
        self.sign_in()
        reply = self.json(self.get("pelk/push_user_notification?userid=%d&title=Touch%%20You&"
                                   "text=Hi%%20%%26%%20bye" % self.bob.id))
        self.assertEqual(reply["result"], "1")
        note = PushNotification.objects.get()
        self.assertEqual((note.to_user, note.sender, note.title, note.text),
                         (self.bob, self.alice, "Touch You", "Hi & bye"))
        self.assertEqual(json.loads(note.payload)["aps"]["alert"]["title"], "Touch You")

    def test_refusals(self):
        self.assertEqual(self.json(self.get("pelk/push_user_notification?userid=1&title=x"))
                         ["error"], "not login")
        self.sign_in()
        for query in ("userid=abc&title=x", "userid=%d" % self.bob.id, "userid=99999&title=x"):
            with self.subTest(query=query):
                self.assertIn("error", self.json(self.get("pelk/push_user_notification?" + query)))
        self.assertEqual(PushNotification.objects.count(), 0)
