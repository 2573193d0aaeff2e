"""Media: uploads in the client's exact multipart bytes, order, caption and removal, and the
downloads with ETag, Last-Modified, max-age and 304."""
import os
import shutil
import subprocess
import tempfile
import unittest
from unittest import mock

from django.conf import settings
from django.test import override_settings
from django.utils.http import http_date

from articles import media
from articles.models import Attachment, Image, Recording, Video
from pelksite.pdf import DOCUMENTS
from tests.helpers import SiteTestCase, multipart, small_png

HAVE_FFMPEG = shutil.which("ffmpeg") is not None


def ffmpeg_file(args, name):
    folder = tempfile.mkdtemp(prefix="pelk-media-")
    path = os.path.join(folder, name)
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y"] + args + [path], check=True,
                   timeout=60)
    with open(path, "rb") as f:
        data = f.read()
    shutil.rmtree(folder)
    return data


class MediaTestCase(SiteTestCase):
    def setUp(self):
        super().setUp()
        self.mine = self.article(title="mine")
        self.sign_in()

    def upload(self, kind, parts, value=0, article=None):
        path = "article/%s_update?article_id=%d&value=%d" % (kind, (article or self.mine).id, value)
        return self.post_multipart(path, parts)

    def fetch(self, address, **headers):
        return self.client.get(address.replace("http://testserver", ""), **headers)


class UploadTests(MediaTestCase):
    def test_image_upload_in_either_part_order(self):
        png = small_png(6)
        orders = [[("image", png, "image.jpg"), ("text", "Hi é")],
                  [("text", "Hi é"), ("image", png, "image.jpg")]]
        for sort, parts in enumerate(orders):
            with self.subTest(sort=sort):
                record = self.json(self.upload("image", parts, value=sort))["result"]
                self.assertEqual((record["text"], record["image_width"], record["image_height"]),
                                 ("Hi é", 6, 6))
                self.assertEqual(self.fetch(record["image"]).getvalue(), png)
        full = self.json(self.get("/article/article_%d_json.html" % self.mine.id))
        self.assertEqual(len(full["images"]), 2)

    def test_file_and_mp3_keep_the_picked_name(self):
        body = b"line one\r\n--\r\n\r\n--TolmevardPost\r\n"
        record = self.json(self.upload("file", [("file", body, "file.dat"),
                                                ("filename", "Trip notes #1 é.txt")]))["result"]
        self.assertEqual((record["filename"], record["size"]), ("Trip notes #1 é.txt", len(body)))
        self.assertTrue(record["file"].endswith("/Trip notes #1 é.txt"))
        # The client escapes the space and the number sign, its HTTP stack the accent.
        wire = record["file"].replace(" ", "%20").replace("#", "%23").replace("é", "%C3%A9")
        self.assertEqual(self.fetch(wire).getvalue(), body)
        mp3 = self.json(self.upload("mp3", [("abc", b"ID3\x03rest", "abc.mp3"), ("duration", "4"),
                                            ("filename", "../tone?.mp3")], value=1))["result"]
        self.assertEqual((mp3["filename"], mp3["duration"]), ("tone.mp3", 4))
        self.assertEqual(Recording.objects.get().article, self.mine)

    @unittest.skipUnless(HAVE_FFMPEG, "needs ffmpeg")
    def test_video_upload_reads_its_frame_size(self):
        mp4 = ffmpeg_file(["-f", "lavfi", "-i", "testsrc=size=160x240:rate=10", "-t", "1",
                           "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"],
                          "v.mp4")
        jpeg = ffmpeg_file(["-f", "lavfi", "-i", "testsrc=size=160x240", "-frames:v", "1"], "t.jpg")
        record = self.json(self.upload("video", [
            ("thumbnail", jpeg, "thumbnail.jpg"), ("video", mp4, "video.mp4"),
            ("duration", "1"), ("latitude", "+37.3317"), ("text", "clip")]))["result"]
        self.assertEqual((record["video_width"], record["video_height"], record["duration"]),
                         (160, 240, 1.0))
        self.assertEqual(self.fetch(record["thumbnail"]).getvalue(), jpeg)
        self.assertEqual(Video.objects.get().latitude, "+37.3317")

    @unittest.skipUnless(HAVE_FFMPEG, "needs ffmpeg")
    def test_a_turned_video_is_recorded_in_the_shape_it_plays_in(self):
        jpeg = ffmpeg_file(["-f", "lavfi", "-i", "testsrc=size=160x240", "-frames:v", "1"], "t.jpg")
        # Stored 240x160, as a phone's sensor writes it, with the turn it plays in.
        folder = tempfile.mkdtemp(prefix="pelk-media-")
        self.addCleanup(shutil.rmtree, folder)
        stored = os.path.join(folder, "wide.mp4")
        with open(stored, "wb") as f:
            f.write(ffmpeg_file(["-f", "lavfi", "-i", "testsrc=size=240x160:rate=10", "-t", "1",
                                 "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"],
                                "wide.mp4"))
        for turn, shape in ((90, (160, 240)), (180, (240, 160)), (270, (160, 240)), (-90, (160, 240))):
            with self.subTest(turn=turn):
                turned = ffmpeg_file(["-i", stored, "-c", "copy", "-metadata:s:v:0", "rotate=%d" % turn],
                                     "turned.mp4")
                record = self.json(self.upload("video", [
                    ("thumbnail", jpeg, "thumbnail.jpg"), ("video", turned, "video.mp4"),
                    ("duration", "1")]))["result"]
                self.assertEqual((record["video_width"], record["video_height"]), shape)

    def test_bad_uploads_answer_a_readable_4xx(self):
        other = self.article(author=self.bob)
        cases = [("image", [("image", b"not a picture", "image.jpg")], None, 400),
                 ("image", [("text", "no image")], None, 400),
                 ("video", [("video", b"\x00" * 20, "video.mp4")], None, 400),
                 ("file", [("filename", "x.txt")], None, 400),
                 ("image", [("image", small_png(), "image.jpg")], other, 403)]
        for kind, parts, article, status in cases:
            with self.subTest(kind=kind, parts=[p[0] for p in parts]):
                self.assertIn("error", self.json(self.upload(kind, parts, article=article),
                                                 status=status))
        missing = self.post_multipart("article/image_update?article_id=999&value=0",
                                      [("image", small_png(), "image.jpg")])
        self.assertIn("error", self.json(missing, status=404))
        self.client.logout()
        refused = self.upload("image", [("image", small_png(), "image.jpg")])
        self.assertEqual(self.json(refused, status=403)["error"], "not login")
        self.assertEqual(Image.objects.count(), 0)

    @override_settings(PELK_MAX_UPLOAD_BYTES=1000)
    def test_oversized_upload_is_413(self):
        reply = self.upload("file", [("file", b"x" * 2000, "file.dat"), ("filename", "big")])
        self.assertIn("larger", self.json(reply, status=413)["error"])
        self.assertEqual(Attachment.objects.count(), 0)


class ChangeTests(MediaTestCase):
    def setUp(self):
        super().setUp()
        self.items = [self.json(self.upload("image", [("image", small_png(), "image.jpg")],
                                            value=n))["result"] for n in range(2)]

    def test_order_and_caption(self):
        first, second = self.items
        self.json(self.get("article/image_update?id=%d&value=%d" % (first["id"], 1)))
        self.json(self.get("article/image_update?id=%d&value=%d" % (second["id"], 0)))
        self.json(self.get("article/image_update?id=%d&text=%s" % (first["id"], "a%26b%0Ac")))
        images = self.json(self.get("/article/article_%d_json.html" % self.mine.id))["images"]
        self.assertEqual([(i["id"], i["text"]) for i in images],
                         [(second["id"], ""), (first["id"], "a&b\nc")])
        self.json(self.get("article/image_update?id=%d&text=" % first["id"]))
        self.assertEqual(Image.objects.get(id=first["id"]).text, "")

    def test_an_order_does_not_undo_a_caption_sent_beside_it(self):
        item = self.items[0]["id"]
        earlier = Image.objects.get(id=item)  # what an order request that started first holds
        self.json(self.get("article/image_update?id=%d&text=kept" % item))
        with mock.patch.object(media, "_own_item", return_value=(earlier, None)):
            self.json(self.get("article/image_update?id=%d&value=5" % item))
        image = Image.objects.get(id=item)
        self.assertEqual((image.sort, image.text), (5, "kept"))

    def test_removal_deletes_the_row_and_its_files(self):
        item = Image.objects.get(id=self.items[0]["id"])
        path = os.path.join(settings.MEDIA_ROOT, item.path)
        self.assertTrue(os.path.exists(path))
        self.json(self.get("article/image_remove?id=%d" % item.id))
        self.assertFalse(os.path.exists(path))
        self.assertEqual(self.fetch(self.items[0]["image"]).status_code, 404)
        self.assertEqual(self.get("article/image_remove?id=%d" % item.id).status_code, 404)

    def test_refusals_use_the_status(self):
        item = self.items[0]["id"]
        cases = [("article/image_update?id=%d&value=x" % item, 400),
                 ("article/image_update?id=%d" % item, 400), ("article/video_update?id=%d&value=1"
                                                              % item, 404),
                 ("article/mp3_remove?id=abc", 404)]
        for path, status in cases:
            with self.subTest(path=path):
                self.assertIn("error", self.json(self.get(path), status=status))
        self.sign_in(self.bob)
        self.assertEqual(self.get("article/image_remove?id=%d" % item).status_code, 403)


class DownloadTests(MediaTestCase):
    def test_conditional_requests_get_304(self):
        record = self.json(self.upload("image", [("image", small_png(), "image.jpg")]))["result"]
        first = self.fetch(record["image"])
        etag, modified = first["Etag"], first["Last-Modified"]
        self.assertEqual(first["Cache-Control"], "max-age=%d" % settings.PELK_CACHE_MAX_AGE)
        cases = [({"HTTP_IF_NONE_MATCH": etag}, 304), ({"HTTP_IF_NONE_MATCH": "W/" + etag}, 304),
                 ({"HTTP_IF_MODIFIED_SINCE": modified}, 304),
                 ({"HTTP_IF_NONE_MATCH": '"other"', "HTTP_IF_MODIFIED_SINCE": modified}, 200),
                 ({"HTTP_IF_MODIFIED_SINCE": http_date(0)}, 200), ({}, 200)]
        for headers, status in cases:
            with self.subTest(headers=headers):
                reply = self.fetch(record["image"], **headers)
                self.assertEqual(reply.status_code, status)
                self.assertEqual(reply["Etag"], etag)

    def test_face_load_is_public_and_cached(self):
        face = small_png(128)
        user = self.json(self.post_multipart("pelk/updateface", [("face", face, "face.png")]))
        self.assertEqual(user["accountID"], self.alice.id)
        self.client.logout()
        reply = self.get("pelk/userface?id=%d" % self.alice.id, sign=False)
        body = self.json(reply)
        self.assertNotIn("email", body)
        self.assertNotIn("username", body)
        import base64
        self.assertEqual(base64.b64decode(body["face"]), face)
        again = self.get("pelk/userface?id=%d" % self.alice.id, sign=False,
                         HTTP_IF_NONE_MATCH=reply["Etag"])
        self.assertEqual(again.status_code, 304)
        self.assertEqual(self.get("pelk/userface?id=999", sign=False).status_code, 404)
        self.assertEqual(self.get("pelk/userface?id=x", sign=False).status_code, 400)

    def test_face_upload_refusals(self):
        cases = [([("face", b"GIF89a", "face.png")], "PNG or JPEG"),
                 ([("other", small_png(), "face.png")], "no part")]
        for parts, words in cases:
            with self.subTest(words=words):
                self.assertIn(words, self.json(self.post_multipart("pelk/updateface", parts))["error"])
        self.client.logout()
        reply = self.post_multipart("pelk/updateface", [("face", small_png(), "face.png")])
        self.assertEqual(self.json(reply)["error"], "not login")

    def test_static_documents_are_pdfs_with_validators(self):
        for name in DOCUMENTS:
            with self.subTest(name=name):
                reply = self.client.get("/static/" + name)
                body = reply.content
                self.assertEqual(reply["Content-Type"], "application/pdf")
                self.assertTrue(body.startswith(b"%PDF-1.4") and body.rstrip().endswith(b"%%EOF"))
                # Every offset in the cross-reference table points at its object.
                xref = int(body.rsplit(b"startxref\n", 1)[1].split()[0])
                rows = body[xref:].split(b"\n")[3:8]
                for number, row in enumerate(rows, start=1):
                    offset = int(row.split()[0])
                    self.assertTrue(body[offset:].startswith(b"%d 0 obj" % number))
                again = self.client.get("/static/" + name, HTTP_IF_NONE_MATCH=reply["Etag"])
                self.assertEqual(again.status_code, 304)
        self.assertEqual(self.client.get("/static/other.pdf").status_code, 404)

    def test_paths_outside_the_media_folder_are_404(self):
        for path in ("/media/../secret_key", "/media/%2e%2e/secret_key", "/media/images"):
            with self.subTest(path=path):
                self.assertEqual(self.client.get(path).status_code, 404)


class DjangoParserTests(SiteTestCase):
    def test_every_part_of_the_client_body_is_read(self):
        from django.http.multipartparser import MultiPartParser
        from django.core.files.uploadhandler import MemoryFileUploadHandler
        import io
        body = multipart([("image", b"\xff\xd8\r\n--x", "image.jpg"), ("text", "Hi"),
                          ("duration", "3")])
        meta = {"CONTENT_TYPE": "multipart/form-data; boundary=TolmevardPostRequest",
                "CONTENT_LENGTH": str(len(body))}
        fields, files = MultiPartParser(meta, io.BytesIO(body), [MemoryFileUploadHandler()],
                                        "utf-8").parse()
        self.assertEqual((fields["text"], fields["duration"]), ("Hi", "3"))
        self.assertEqual((files["image"].name, files["image"].read()), ("image.jpg", b"\xff\xd8\r\n--x"))
