"""Push paths: device registration and the notification one user sends another."""
import json
import logging
import threading
import time

from django.contrib.auth import get_user_model
from django.db import OperationalError
from django.utils import timezone
from django.views.decorators.http import require_GET

from pelk.models import Device, PushNotification
from pelksite import replies

log = logging.getLogger("pelk.push")
User = get_user_model()


# The client registers its token again after every who-am-I and sign-in, so two registrations
# of one token often run side by side; SQLite refuses the second read-then-write transaction
# ("database is locked") instead of waiting, which answered 500.
_registering = threading.Lock()


def _register(token, fields):
    for attempt in range(5):
        try:
            with _registering:
                return Device.objects.update_or_create(token=token, defaults=fields)[0]
        except OperationalError:
            if attempt == 4:
                raise
            time.sleep(0.05 * (attempt + 1))


@require_GET
def fresh_notification_token(request):
    params = request.GET
    token = params.get("deviceToken", "").strip().lower()
    if not token or len(token) > 256 or any(c not in "0123456789abcdef" for c in token):
        return replies.error("deviceToken must be hexadecimal text.")
    # The device joins the account only when that account is the one signed in here;
    # otherwise anybody could receive another user's notifications.
    account = params.get("accountID")
    user = None
    if account and request.user.is_authenticated and str(request.user.id) == account:
        user = request.user
    fields = {
        "user": user,
        "name": params.get("name", "")[:200],
        "model": params.get("model", "")[:100],
        "system_name": params.get("systemName", "")[:100],
        "system_version": params.get("systemVersion", "")[:100],
        "development": params.get("debug") == "development",
        "bundle": params.get("bundle", "")[:200],
        "updated": timezone.now(),
    }
    device = _register(token, fields)
    log.info("device %s registered for %s", device.id, user.username if user else "no account")
    return replies.result({"device": device.id, "accountID": user.id if user else None})


@require_GET
def push_user_notification(request):
    if not request.user.is_authenticated:
        return replies.error(replies.NOT_LOGIN)
    target = replies.int_param(request.GET, "userid")
    title = request.GET.get("title", "")
    text = request.GET.get("text", "")
    if target is None:
        return replies.error("userid must be a number.")
    if not title:
        return replies.error("A notification needs a title.")
    if len(title) > 200 or len(text) > 2000:
        return replies.error("The notification is too long.")
    to_user = User.objects.filter(id=target).first()
    if to_user is None:
        return replies.error("No such user.")
    payload = {"aps": {"alert": {"title": title, "body": text}, "sound": "default"},
               "from": request.user.id}
    devices = to_user.devices.count()
    note = PushNotification.objects.create(to_user=to_user, sender=request.user, title=title,
                                           text=text, payload=json.dumps(payload),
                                           device_count=devices)
    log.info("notification %d to user %d (%d devices): %s", note.id, to_user.id, devices, title)
    return replies.result(str(devices))
