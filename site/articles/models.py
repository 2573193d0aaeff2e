"""Articles with their media items, comments and likes. Media files live under MEDIA_ROOT at
the relative path kept in `path`; the rows keep what the records need."""
import os

from django.conf import settings
from django.db import models
from django.utils import timezone


class Article(models.Model):
    author = models.ForeignKey(settings.AUTH_USER_MODEL, on_delete=models.CASCADE,
                               related_name="articles")
    title = models.CharField(max_length=200, blank=True)
    text = models.TextField(blank=True)
    topic = models.CharField(max_length=50, blank=True, db_index=True)
    open_comment = models.BooleanField(default=True)
    show_html = models.BooleanField(default=False)
    created = models.DateTimeField(default=timezone.now)
    modified = models.DateTimeField(default=timezone.now, db_index=True)

    def touch(self):
        self.modified = timezone.now()
        self.save(update_fields=["modified"])


class Like(models.Model):
    article = models.ForeignKey(Article, on_delete=models.CASCADE, related_name="likes")
    user = models.ForeignKey(settings.AUTH_USER_MODEL, null=True, on_delete=models.CASCADE)
    session_key = models.CharField(max_length=40, blank=True)

    class Meta:
        constraints = [
            models.UniqueConstraint(fields=["article", "user"], name="one_like_per_user"),
            models.UniqueConstraint(fields=["article", "session_key"],
                                    condition=models.Q(user__isnull=True),
                                    name="one_like_per_visitor"),
        ]


class Comment(models.Model):
    article = models.ForeignKey(Article, on_delete=models.CASCADE, related_name="comments")
    author = models.ForeignKey(settings.AUTH_USER_MODEL, on_delete=models.CASCADE)
    text = models.TextField()
    created = models.DateTimeField(default=timezone.now)


class MediaItem(models.Model):
    sort = models.IntegerField(default=0)
    text = models.TextField(blank=True)
    path = models.CharField(max_length=500, blank=True)
    created = models.DateTimeField(default=timezone.now)

    class Meta:
        abstract = True
        ordering = ["sort", "id"]

    def files(self):
        return [self.path]

    def delete_files(self):
        for rel in self.files():
            if rel:
                try:
                    os.remove(os.path.join(settings.MEDIA_ROOT, rel))
                except OSError:
                    pass


class Image(MediaItem):
    article = models.ForeignKey(Article, on_delete=models.CASCADE, related_name="images")
    thumb_path = models.CharField(max_length=500, blank=True)
    width = models.IntegerField(default=0)
    height = models.IntegerField(default=0)

    def files(self):
        return [self.path, self.thumb_path]


class Video(MediaItem):
    article = models.ForeignKey(Article, on_delete=models.CASCADE, related_name="videos")
    thumb_path = models.CharField(max_length=500, blank=True)
    width = models.IntegerField(default=0)
    height = models.IntegerField(default=0)
    duration = models.FloatField(default=0)
    altitude = models.CharField(max_length=32, blank=True)
    longitude = models.CharField(max_length=32, blank=True)
    latitude = models.CharField(max_length=32, blank=True)

    def files(self):
        return [self.path, self.thumb_path]


class Attachment(MediaItem):
    article = models.ForeignKey(Article, on_delete=models.CASCADE, related_name="files")
    filename = models.CharField(max_length=255, blank=True)
    size = models.BigIntegerField(default=0)


class Recording(MediaItem):
    article = models.ForeignKey(Article, on_delete=models.CASCADE, related_name="mp3s")
    filename = models.CharField(max_length=255, blank=True)
    size = models.BigIntegerField(default=0)
    duration = models.IntegerField(default=0)
