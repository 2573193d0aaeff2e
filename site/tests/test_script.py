"""The start script end to end: a fresh seeded site on a free port, spoken to over real
sockets the way the client speaks (raw targets, cookie, multipart bytes, conditional GET)."""
import hashlib
import threading
import http.cookiejar
import json
import os
import shutil
import subprocess
import tempfile
import unittest
import urllib.error
import urllib.request

from tests.helpers import BOUNDARY, multipart, small_png

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(TOP, "scripts", "site.sh")
KEY = "Qz7m"
UPLOAD_LIMIT = 1 << 20


def digest(path):
    return hashlib.md5((path.lstrip("/")[:] + KEY).encode()).hexdigest().upper()


class StartScriptTests(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.data = tempfile.mkdtemp(prefix="pelk-site-run-")
        env = dict(os.environ, PELK_VERIFY_KEY=KEY, PELK_DEMO_PASSWORD="demo-test-pw",
                   PELK_MAX_UPLOAD_BYTES=str(UPLOAD_LIMIT))
        env.pop("DJANGO_SETTINGS_MODULE", None)
        env.pop("PELK_SITE_DATA", None)
        cls.env = env
        # Class clean-ups run even when the start below fails half-way.
        cls.addClassCleanup(shutil.rmtree, cls.data, True)
        cls.addClassCleanup(subprocess.run, [SCRIPT, "stop", "--data", cls.data], env=env,
                            timeout=60)
        done = subprocess.run([SCRIPT, "start", "--port", "0", "--data", cls.data], env=env,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
        if done.returncode != 0:
            raise RuntimeError(done.stderr.decode())
        cls.address = done.stdout.decode().strip().splitlines()[-1]
        cls.jar = http.cookiejar.CookieJar()
        cls.opener = urllib.request.build_opener(urllib.request.HTTPCookieProcessor(cls.jar))

    def send(self, path, sign=True, data=None, headers=None):
        headers = dict(headers or {})
        if sign:
            headers.setdefault("PELKSERVERVERIFY", digest(path))
        request = urllib.request.Request(self.address + "/" + path.lstrip("/"), data=data,
                                         headers=headers)
        try:
            with self.opener.open(request, timeout=30) as reply:
                return reply.status, dict(reply.headers), reply.read()
        except urllib.error.HTTPError as failure:
            return failure.code, dict(failure.headers), failure.read()

    def test_a_client_session_against_the_seeded_site(self):
        status, _, body = self.send("pelk/load?user=alice%40example.com&password=demo-test-pw"
                                    "&create=false")
        self.assertEqual(status, 200, body)
        alice = json.loads(body)
        self.assertEqual(json.loads(self.send("/pelk/iam")[2])["accountID"], alice["accountID"])
        self.assertEqual(self.send("/pelk/iam", headers={"PELKSERVERVERIFY": "0" * 32})[0], 403)

        page = json.loads(self.send("/article/articles_json.html")[2])
        self.assertEqual(len(page["result"]), 10)
        second = json.loads(self.send(page["more_url"])[2])
        self.assertNotEqual(second["result"][0]["id"], page["result"][0]["id"])

        full = json.loads(self.send("/article/article_%d_json.html" % page["result"][0]["id"])[2])
        address = (full["images"] or [{}])[0].get("thumbnail")
        status, headers, _ = self.send(address[len(self.address):], sign=False)
        again = self.send(address[len(self.address):], sign=False,
                          headers={"If-None-Match": headers["Etag"],
                                   "If-Modified-Since": headers["Last-Modified"]})
        self.assertEqual((status, again[0]), (200, 304))

        body = multipart([("face", small_png(128), "face.png")])
        status, _, reply = self.send("pelk/updateface", sign=False, data=body, headers={
            "Content-Type": "multipart/form-data; boundary=" + BOUNDARY})
        self.assertEqual(json.loads(reply)["accountID"], alice["accountID"])

        token = "pelk/freshNotificationToken?deviceToken=00ff&name=My%%20Mac&model=Mac&" \
                "systemName=Debian&systemVersion=12&accountID=%d" % alice["accountID"]
        self.assertEqual(json.loads(self.send(token)[2])["result"]["accountID"], alice["accountID"])
        devices = json.loads(self.send("pelk/iam")[2])["devices"]
        self.assertEqual([d["name"] for d in devices], ["My Mac"])

    def sign_in(self, opener):
        self.opener = opener
        status, _, body = self.send("pelk/load?user=carol%40example.com&password=demo-test-pw"
                                    "&create=false")
        self.assertEqual(status, 200, body)

    def test_a_save_sends_its_requests_all_at_once(self):
        jar = http.cookiejar.CookieJar()
        self.sign_in(urllib.request.build_opener(urllib.request.HTTPCookieProcessor(jar)))
        status, _, body = self.send("/article/update_article_json.html",
                                    data=b"title=Many&text=at%20once")
        article = json.loads(body)["id"]
        multipart_type = {"Content-Type": "multipart/form-data; boundary=" + BOUNDARY}
        jobs = [("article/image_update?article_id=%d&value=%d" % (article, n), False,
                 multipart([("image", small_png(4 + n), "image.jpg"), ("text", "n%d" % n)]),
                 multipart_type) for n in range(6)]
        jobs += [("/article/update_article_json.html?id=%d" % article, True,
                  b"title=Many%20again&text=x", {})] * 3
        results = []

        def run(job):
            path, sign, data, headers = job
            results.append(self.send(path, sign=sign, data=data, headers=headers)[0])
        threads = [threading.Thread(target=run, args=(job,)) for job in jobs]
        for t in threads:
            t.start()
        for t in threads:
            t.join(60)
        self.assertEqual(results, [200] * len(jobs))
        full = json.loads(self.send("/article/article_%d_json.html" % article)[2])
        self.assertEqual(sorted(i["text"] for i in full["images"]), ["n%d" % n for n in range(6)])
        self.assertEqual(full["title"], "Many again")

    def test_an_oversized_upload_gets_a_readable_413(self):
        jar = http.cookiejar.CookieJar()
        self.sign_in(urllib.request.build_opener(urllib.request.HTTPCookieProcessor(jar)))
        body = multipart([("file", b"z" * (UPLOAD_LIMIT * 3), "file.dat"), ("filename", "big")])
        status, _, reply = self.send("article/file_update?article_id=1&value=0", sign=False,
                                     data=body, headers={
                                         "Content-Type": "multipart/form-data; boundary=" + BOUNDARY})
        self.assertEqual(status, 413)
        self.assertIn("larger", json.loads(reply)["error"])

    def test_the_log_never_shows_a_password(self):
        self.send("pelk/load?user=bob%40example.com&password=demo-test-pw&create=false")
        with open(os.path.join(self.data, "site.log")) as log:
            text = log.read()
        self.assertIn("/pelk/load?user=bob%40example.com&password=-&create=false", text)
        self.assertNotIn("demo-test-pw&", text)
