"""Fills a fresh database with demo accounts and a few dozen articles with media.

Every picture, video and recording is made here (ffmpeg test sources and hand-written PNGs),
nothing is downloaded. The site accounts' password is PELK_DEMO_PASSWORD (a documented demo
default when unset) and is printed at the end.
"""
import datetime
import json
import os
import shutil
import tempfile

from django.conf import settings
from django.contrib.auth import get_user_model
from django.core.management.base import BaseCommand
from django.db import transaction
from django.utils import timezone

from articles.media import store
from articles.models import Article, Attachment, Comment, Image, Like, Recording, Video
from pelk.models import Profile
from pelksite import pictures
from pelksite.pdf import make_pdf

User = get_user_model()

PEOPLE = [
    ("alice@example.com", "Alice", "Martin", "Alice", (230, 120, 90)),
    ("bob@example.com", "Bob", "Chen", "", (80, 150, 220)),
    ("carol@example.com", "Carol", "Diaz", "Caro", (110, 190, 120)),
]
APPLE_ID = "001234.5f3a9c0d2e7b4a1c8e6f90ab12cd34ef.0042"
TOPICS = ["travel", "music", "food", "tech"]
TITLES = ["Morning light over the harbour", "A week of street food", "Notes from the workshop",
          "The quiet album of the year", "Three days on the ridge", "Fixing an old radio",
          "Market day", "Rain on the tin roof", "How the ferry schedule works",
          "Bread that keeps", "Late train home", "Sketches from the museum"]
WORDS = ("the city woke slowly and we walked down to the water before the shops opened "
         "there was coffee on the corner and a boat unloading crates of fish").split()


MEDIA_VERSION = 1


def _relative(value, root):
    """The media description with its paths relative to root (and back with _absolute)."""
    if isinstance(value, str) and value.startswith(root):
        return os.path.relpath(value, root)
    if isinstance(value, (list, tuple)):
        return [_relative(v, root) for v in value]
    return value


def _absolute(value, root):
    if isinstance(value, str):
        return os.path.join(root, value)
    if isinstance(value, list):
        return [_absolute(v, root) for v in value]
    return value


def _face(colour):
    r, g, b = colour

    def pixel(x, y):
        inside = (x - 64) ** 2 + (y - 52) ** 2 < 30 ** 2 or (y > 88 and abs(x - 64) < 44)
        return (255 - r // 3, 255 - g // 3, 255 - b // 3) if inside else (r, g, b)
    return pictures.make_png(128, 128, pixel)


class Command(BaseCommand):
    help = "Seed the database with demo accounts and articles."

    def handle(self, *args, **options):
        password = settings.PELK_DEMO_PASSWORD
        media = self._media()
        with transaction.atomic():
            users = self._users(password)
            count = self._articles(users, media)
        self.stdout.write("Seeded %d articles. Demo accounts (password %s): %s; Apple ID %s"
                          % (count, password, ", ".join(p[0] for p in PEOPLE), APPLE_ID))

    def _media(self):
        """The generated media, made once and kept under site/var (ffmpeg is the slow part
        of a fresh start)."""
        cache = os.path.join(settings.BASE_DIR, "var", "demo-media-%d" % MEDIA_VERSION)
        index = os.path.join(cache, "index.json")
        if not os.path.exists(index):
            os.makedirs(os.path.dirname(cache), exist_ok=True)
            work = tempfile.mkdtemp(prefix="demo-media-", dir=os.path.dirname(cache))
            media = self._make_media(work)
            with open(os.path.join(work, "index.json"), "w") as f:
                json.dump({k: _relative(v, work) for k, v in media.items()}, f)
            try:
                os.rename(work, cache)
            except OSError:  # another start made it first
                shutil.rmtree(work, ignore_errors=True)
        with open(index) as f:
            return {k: _absolute(v, cache) for k, v in json.load(f).items()}

    def _make_media(self, work):
        def path(name):
            return os.path.join(work, name)
        media = {"pictures": [], "video": None, "mp3": None}
        have = pictures.ffmpeg_available()
        if have and pictures.run_ffmpeg(["-f", "lavfi", "-i", "testsrc2=size=800x600:rate=1",
                                         "-frames:v", "6", "-q:v", "4", path("pic%d.jpg")]):
            pictures.run_ffmpeg(["-i", path("pic%d.jpg"), "-vf", "scale=320:-2", "-q:v", "5",
                                 path("thumb%d.jpg")])
            for i in range(1, 7):
                media["pictures"].append((path("pic%d.jpg" % i), path("thumb%d.jpg" % i), 800, 600))
        else:
            for i, colour in enumerate(p[4] for p in PEOPLE):
                png = path("pic%d.png" % i)
                with open(png, "wb") as f:
                    f.write(pictures.make_png(160, 120, lambda x, y, c=colour: (
                        c[0], (c[1] + x) % 256, (c[2] + y) % 256)))
                media["pictures"].append((png, png, 160, 120))
        if have and pictures.run_ffmpeg([
                "-f", "lavfi", "-i", "testsrc=size=640x360:rate=25", "-f", "lavfi",
                "-i", "sine=frequency=440:sample_rate=44100", "-t", "3", "-c:v", "libx264",
                "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest",
                path("clip.mp4")]):
            pictures.make_thumbnail(path("clip.mp4"), path("clip.jpg"))
            media["video"] = (path("clip.mp4"), path("clip.jpg"), 640, 360, 3.0)
        if have and pictures.run_ffmpeg(["-f", "lavfi", "-i", "sine=frequency=660:duration=4",
                                         "-c:a", "libmp3lame", "-b:a", "64k", path("tone.mp3")]):
            media["mp3"] = (path("tone.mp3"), 4)
        return media

    def _users(self, password):
        users = []
        for email, first, last, nick, colour in PEOPLE:
            user = User.objects.create_user(email, email, password, first_name=first,
                                            last_name=last)
            Profile.objects.create(user=user, nick_name=nick, email_verified=True,
                                   whatup="Writing from the demo site.", face=_face(colour))
            users.append(user)
        apple = User.objects.create_user(APPLE_ID, "", None, first_name="Dana")
        Profile.objects.create(user=apple, kind=Profile.APPLE)
        users.append(apple)
        return users

    def _articles(self, users, media):
        now = timezone.now().replace(microsecond=0)
        count = 36
        for n in range(count):
            author = users[n % 3]
            words = [WORDS[(n * 7 + i) % len(WORDS)] for i in range(40 + n % 5 * 12)]
            text = (" ".join(words[:len(words) // 2]).capitalize() + ".\r\n"
                    + " ".join(words[len(words) // 2:]).capitalize() + ".")
            when = now - datetime.timedelta(hours=5 * n, minutes=n)
            article = Article.objects.create(
                author=author, title="%s #%d" % (TITLES[n % len(TITLES)], count - n), text=text,
                topic=TOPICS[n % len(TOPICS)], open_comment=(n % 9 != 4),
                show_html=(n in (5, 17)), created=when, modified=when)
            for k in range(1 + n % 2):
                self._image(article, media["pictures"][(n + k) % len(media["pictures"])], k)
            if n == 0 and media["video"]:
                self._video(article, media["video"])
            if n in (0, 3) and media["mp3"]:
                self._mp3(article, media["mp3"])
            if n in (0, 2, 7):
                self._files(article, n)
            for c in range(n % 4):
                Comment.objects.create(article=article, author=users[(n + c + 1) % 4],
                                       text="Comment %d on this one." % (c + 1),
                                       created=when + datetime.timedelta(minutes=10 * (c + 1)))
            for u in users[:n % 4]:
                Like.objects.create(article=article, user=u)
        return count

    def _image(self, article, picture, sort):
        source, thumb, width, height = picture
        ext = os.path.splitext(source)[1]
        item = Image.objects.create(article=article, sort=sort, width=width, height=height,
                                    text="Picture %d" % (sort + 1))
        item.path = "images/%d/%d%s" % (article.id, item.id, ext)
        item.thumb_path = "images/%d/%d-thumb%s" % (article.id, item.id, os.path.splitext(thumb)[1])
        store(item.path, open(source, "rb").read())
        store(item.thumb_path, open(thumb, "rb").read())
        item.save()

    def _video(self, article, video):
        source, thumb, width, height, duration = video
        item = Video.objects.create(article=article, width=width, height=height,
                                    duration=duration, text="Test pattern")
        item.path = "videos/%d/%d.mp4" % (article.id, item.id)
        item.thumb_path = "videos/%d/%d-thumb.jpg" % (article.id, item.id)
        store(item.path, open(source, "rb").read())
        store(item.thumb_path, open(thumb, "rb").read())
        item.save()

    def _mp3(self, article, mp3):
        source, duration = mp3
        data = open(source, "rb").read()
        item = Recording.objects.create(article=article, filename="A tone.mp3", size=len(data),
                                        duration=duration, text="Four seconds of 660 Hz")
        item.path = "mp3s/%d/%s" % (item.id, item.filename)
        store(item.path, data)
        item.save()

    def _files(self, article, n):
        files = [("Trip notes #%d.txt" % (n + 1), ("Day one: harbour.\nDay two: ridge.\n").encode()),
                 ("Café menu.pdf", make_pdf("Menu", ["Bread", "Soup of the day", "Coffee"]))]
        for sort, (name, data) in enumerate(files):
            item = Attachment.objects.create(article=article, sort=sort, filename=name,
                                             size=len(data), text=name.split(".")[0])
            item.path = "files/%d/%s" % (item.id, name)
            store(item.path, data)
            item.save()
