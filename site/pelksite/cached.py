"""Replies that the client's HTTP cache keeps: ETag, Last-Modified, max-age and 304."""
import hashlib
import mimetypes
import os

from django.conf import settings
from django.http import FileResponse, HttpResponse, HttpResponseNotModified
from django.utils.http import http_date, parse_http_date_safe


def _etag_matches(header, etag):
    if header.strip() == "*":
        return True
    bare = etag.strip('"')
    for tag in header.split(","):
        tag = tag.strip()
        if tag.startswith("W/"):
            tag = tag[2:]
        if tag.strip('"') == bare:
            return True
    return False


def not_modified(request, etag, last_modified):
    """True when the request's conditional headers say the client's copy is current."""
    inm = request.META.get("HTTP_IF_NONE_MATCH")
    if inm is not None:
        return _etag_matches(inm, etag)
    ims = request.META.get("HTTP_IF_MODIFIED_SINCE")
    if ims is not None:
        if ims.strip() == http_date(last_modified):
            return True
        since = parse_http_date_safe(ims)
        return since is not None and int(last_modified) <= since
    return False


def _headers(reply, etag, last_modified):
    reply["Etag"] = etag
    reply["Last-Modified"] = http_date(last_modified)
    reply["Cache-Control"] = "max-age=%d" % settings.PELK_CACHE_MAX_AGE
    return reply


def bytes_reply(request, body, content_type, last_modified, etag=None):
    etag = etag or '"%s"' % hashlib.md5(body).hexdigest()
    if not_modified(request, etag, last_modified):
        return _headers(HttpResponseNotModified(), etag, last_modified)
    return _headers(HttpResponse(body, content_type=content_type), etag, last_modified)


def file_reply(request, path):
    """A stored file, or None when there is none at that path."""
    try:
        st = os.stat(path)
    except OSError:
        return None
    if not os.path.isfile(path):
        return None
    etag = '"%x-%x"' % (st.st_size, st.st_mtime_ns)
    if not_modified(request, etag, st.st_mtime):
        return _headers(HttpResponseNotModified(), etag, st.st_mtime)
    ctype = mimetypes.guess_type(path)[0] or "application/octet-stream"
    reply = FileResponse(open(path, "rb"), content_type=ctype)
    reply["Content-Length"] = str(st.st_size)
    return _headers(reply, etag, st.st_mtime)
