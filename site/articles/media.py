"""Media paths of the editor: upload (multipart), order, caption and removal of images,
videos, files and MP3s, and the download of stored media. The client reads only the status
of these replies, so refusals are 4xx statuses with a JSON "error" body."""
import logging
import os
import re

from django.conf import settings
from django.utils._os import safe_join
from django.views.decorators.http import require_GET, require_http_methods

from articles.models import Attachment, Image, Recording, Video
from articles.views import own_article
from articles import records
from pelksite import cached, pictures, replies
from pelksite.middleware import too_large

log = logging.getLogger("pelk.media")

KINDS = {"image": Image, "video": Video, "file": Attachment, "mp3": Recording}
THUMB_WIDTH = 320
RECORD = {"image": records.image_json, "video": records.video_json, "file": records.file_json,
          "mp3": records.mp3_json}


def safe_filename(name, fallback):
    """A file name that stays one path component and keeps the address readable."""
    name = os.path.basename(name.replace("\\", "/"))
    name = re.sub(r"[\x00-\x1f\x7f?/]", "", name).strip().lstrip(".")
    return name[:200] or fallback


def store(rel, data):
    path = os.path.join(settings.MEDIA_ROOT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    return path


def _number(text, cast, default=0):
    try:
        return cast(float(text)) if text not in (None, "") else default
    except (TypeError, ValueError, OverflowError):
        return default


def _upload(request, kind):
    refused = too_large(request)
    if refused:
        return refused
    sort = replies.int_param(request.GET, "value")
    article, refused = own_article(request, replies.int_param(request.GET, "article_id"))
    if refused:
        return refused
    if sort is None:
        return replies.error("value must be a number.", status=400)
    fields, files = request.POST, request.FILES
    text = fields.get("text", "")
    if kind == "image":
        return _upload_image(request, article, sort, text, files.get("image"))
    if kind == "video":
        return _upload_video(request, article, sort, text, fields, files)
    part = files.get("file" if kind == "file" else "abc")
    if part is None:
        return replies.error("The upload has no %s part." % ("file" if kind == "file" else "abc"),
                             status=400)
    model = KINDS[kind]
    item = model.objects.create(article=article, sort=sort, text=text, size=part.size,
                                filename=safe_filename(fields.get("filename", ""), part.name))
    if kind == "mp3":
        item.duration = _number(fields.get("duration"), int)
    item.path = "%ss/%d/%s" % (kind, item.id, safe_filename(item.filename, "file.dat"))
    store(item.path, part.read())
    item.save()
    return _saved(request, article, kind, item)


def _upload_image(request, article, sort, text, part):
    if part is None:
        return replies.error("The upload has no image part.", status=400)
    data = part.read()
    size = pictures.picture_size(data)
    if size is None:
        return replies.error("The image must be a JPEG or PNG picture.", status=400)
    item = Image.objects.create(article=article, sort=sort, text=text, width=size[1],
                                height=size[2])
    item.path = "images/%d/%d.%s" % (article.id, item.id, "png" if size[0] == "png" else "jpg")
    source = store(item.path, data)
    # A small picture is its own thumbnail.
    thumb = "images/%d/%d-thumb.jpg" % (article.id, item.id)
    if size[1] > THUMB_WIDTH and pictures.make_thumbnail(
            source, os.path.join(settings.MEDIA_ROOT, thumb), THUMB_WIDTH):
        item.thumb_path = thumb
    item.save()
    return _saved(request, article, "image", item)


def _upload_video(request, article, sort, text, fields, files):
    video, thumb = files.get("video"), files.get("thumbnail")
    if video is None:
        return replies.error("The upload has no video part.", status=400)
    head = video.read(12)
    if head[4:8] != b"ftyp":
        return replies.error("The video must be an MP4 file.", status=400)
    item = Video.objects.create(
        article=article, sort=sort, text=text, duration=_number(fields.get("duration"), float),
        altitude=fields.get("altitude", "")[:32], longitude=fields.get("longitude", "")[:32],
        latitude=fields.get("latitude", "")[:32])
    item.path = "videos/%d/%d.mp4" % (article.id, item.id)
    source = store(item.path, head + video.read())
    item.width, item.height = pictures.video_size(source)
    if thumb is not None:
        data = thumb.read()
        if pictures.picture_size(data) is not None:
            item.thumb_path = "videos/%d/%d-thumb.jpg" % (article.id, item.id)
            store(item.thumb_path, data)
    if not item.thumb_path:
        rel = "videos/%d/%d-thumb.jpg" % (article.id, item.id)
        if pictures.make_thumbnail(source, os.path.join(settings.MEDIA_ROOT, rel)):
            item.thumb_path = rel
    item.save()
    return _saved(request, article, "video", item)


def _saved(request, article, kind, item):
    article.touch()
    log.info("%s %d added to article %d", kind, item.id, article.id)
    return replies.json_reply({"result": RECORD[kind](item, request)})


def _own_item(request, kind):
    item_id = replies.int_param(request.GET, "id")
    item = KINDS[kind].objects.filter(id=item_id).select_related("article").first() \
        if item_id is not None else None
    if item is None:
        return None, replies.error("No such %s." % kind, status=404)
    _, refused = own_article(request, item.article_id)
    return (None, refused) if refused else (item, None)


def _change(request, kind):
    if "id" not in request.GET:
        return replies.error("Give id with value or text, or article_id with value.", status=400)
    item, refused = _own_item(request, kind)
    if refused:
        return refused
    if "value" in request.GET:
        sort = replies.int_param(request.GET, "value")
        if sort is None:
            return replies.error("value must be a number.", status=400)
        item.sort = sort
        changed = ["sort"]
    elif "text" in request.GET:
        item.text = request.GET.get("text", "")[:5000]
        changed = ["text"]
    else:
        return replies.error("Give value or text.", status=400)
    # Only the one field: an order and a caption sent together must not undo each other.
    item.save(update_fields=changed)
    item.article.touch()
    return replies.json_reply({"result": RECORD[kind](item, request)})


def update_view(kind):
    @require_http_methods(["GET", "POST"])
    def view(request):
        if request.method == "POST":
            return _upload(request, kind)
        return _change(request, kind)
    view.__name__ = "%s_update" % kind
    return view


def remove_view(kind):
    @require_GET
    def view(request):
        item, refused = _own_item(request, kind)
        if refused:
            return refused
        item.delete_files()
        item.delete()
        item.article.touch()
        return replies.result("removed")
    view.__name__ = "%s_remove" % kind
    return view


@require_http_methods(["GET", "HEAD"])
def serve(request, rel):
    try:
        path = safe_join(str(settings.MEDIA_ROOT), rel)
    except Exception:
        path = None
    reply = cached.file_reply(request, path) if path else None
    return reply or replies.error("No such media.", status=404)
