"""Accounts beyond Django's user: profile fields, face, push devices, sent notifications."""
from django.conf import settings
from django.db import models
from django.utils import timezone


class Profile(models.Model):
    SITE = "site"
    APPLE = "apple"
    user = models.OneToOneField(settings.AUTH_USER_MODEL, on_delete=models.CASCADE,
                                related_name="profile")
    kind = models.CharField(max_length=8, default=SITE)
    nick_name = models.CharField(max_length=100, blank=True)
    whatup = models.CharField(max_length=1000, blank=True)
    mobile = models.CharField(max_length=32, blank=True)
    email_verified = models.BooleanField(default=False)
    mobile_verified = models.BooleanField(default=False)
    face = models.BinaryField(blank=True, default=b"")
    face_updated = models.DateTimeField(default=timezone.now)

    @classmethod
    def of(cls, user):
        profile, _ = cls.objects.get_or_create(user=user)
        return profile


class Device(models.Model):
    token = models.CharField(max_length=256, unique=True)
    user = models.ForeignKey(settings.AUTH_USER_MODEL, null=True, blank=True,
                             on_delete=models.SET_NULL, related_name="devices")
    name = models.CharField(max_length=200, blank=True)
    model = models.CharField(max_length=100, blank=True)
    system_name = models.CharField(max_length=100, blank=True)
    system_version = models.CharField(max_length=100, blank=True)
    development = models.BooleanField(default=False)
    bundle = models.CharField(max_length=200, blank=True)
    updated = models.DateTimeField(default=timezone.now)


class PushNotification(models.Model):
    """A notification the site would deliver to every device of `to_user`."""
    to_user = models.ForeignKey(settings.AUTH_USER_MODEL, on_delete=models.CASCADE,
                                related_name="notifications")
    sender = models.ForeignKey(settings.AUTH_USER_MODEL, null=True, on_delete=models.SET_NULL,
                               related_name="+")
    title = models.CharField(max_length=200)
    text = models.CharField(max_length=2000, blank=True)
    payload = models.TextField()
    device_count = models.IntegerField(default=0)
    created = models.DateTimeField(default=timezone.now)
