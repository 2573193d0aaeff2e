"""The user JSON the client builds its account from."""
import base64
import re

from pelk.models import Profile

EMAIL = re.compile(r"[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,4}")


def is_email(text):
    return bool(text) and EMAIL.fullmatch(text) is not None


def display_name(user):
    """The name shown beside a user's articles and comments; None when there is none."""
    profile = Profile.of(user)
    if profile.nick_name:
        return profile.nick_name
    full = " ".join(p for p in (user.first_name, user.last_name) if p)
    return full or None


def device_json(device):
    return {
        "id": device.id,
        "name": device.name,
        "model": device.model,
        "systemName": device.system_name,
        "systemVersion": device.system_version,
        "debug": device.development,
        "bundle": device.bundle,
    }


def user_json(user):
    """Everything about the signed-in account, for that account itself."""
    profile = Profile.of(user)
    reply = {
        "accountID": user.id,
        "username": user.username,
        "firstName": user.first_name,
        "lastName": user.last_name,
        "email": user.email,
        "nickName": profile.nick_name,
        "whatup": profile.whatup,
        "mobile": profile.mobile,
        "email_verified": profile.email_verified,
        "mobile_verified": profile.mobile_verified,
        "devices": [device_json(d) for d in user.devices.order_by("id")],
    }
    if profile.face:
        reply["face"] = base64.b64encode(bytes(profile.face)).decode("ascii")
    return reply


def public_user_json(user):
    """What anyone may read about another user: the name and the face, no contact details."""
    profile = Profile.of(user)
    reply = {
        "accountID": user.id,
        "firstName": user.first_name,
        "lastName": user.last_name,
        "nickName": profile.nick_name,
    }
    if profile.face:
        reply["face"] = base64.b64encode(bytes(profile.face)).decode("ascii")
    return reply
