"""Face paths: the upload of the signed-in user's picture and everybody's face load."""
import hashlib
import logging

from django.conf import settings
from django.contrib.auth import get_user_model
from django.utils import timezone
from django.views.decorators.http import require_GET, require_POST

from pelk.models import Profile
from pelk.userjson import public_user_json, user_json
from pelksite import cached, replies
from pelksite.middleware import too_large
from pelksite.pictures import picture_size

log = logging.getLogger("pelk.faces")
User = get_user_model()


@require_POST
def updateface(request):
    refused = too_large(request)
    if refused:
        return refused
    if not request.user.is_authenticated:
        return replies.error(replies.NOT_LOGIN)
    upload = request.FILES.get("face")
    if upload is None:
        return replies.error("The upload has no part named face.")
    if upload.size > settings.PELK_MAX_FACE_BYTES:
        return replies.error("The face picture is too large.", status=413)
    data = upload.read()
    if picture_size(data) is None:
        return replies.error("The face must be a PNG or JPEG picture.")
    profile = Profile.of(request.user)
    profile.face = data
    profile.face_updated = timezone.now()
    profile.save()
    log.info("face of user %d updated (%d bytes)", request.user.id, len(data))
    return replies.json_reply(user_json(request.user))


@require_GET
def userface(request):
    user_id = replies.int_param(request.GET, "id")
    if user_id is None:
        return replies.error("id must be a number.", status=400)
    user = User.objects.filter(id=user_id).first()
    if user is None:
        return replies.error("No such user.", status=404)
    body = replies.json_reply(public_user_json(user)).content
    profile = Profile.of(user)
    changed = max(profile.face_updated.timestamp(), 0)
    etag = '"%s"' % hashlib.md5(body).hexdigest()
    return cached.bytes_reply(request, body, replies.JSON_TYPE, changed, etag)
