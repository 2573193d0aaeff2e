"""Reply helpers: JSON bodies, the reply envelope and refusals the client can read.

Where the client reads the body (envelopes, user JSON) a refusal is status 200 with an "error"
member; where it reads only the status (full article, media order, uploads) a refusal is a 4xx
status whose JSON body says why (the client's POSTs keep that body in "error.html").
"""
import json

from django.http import HttpResponse, QueryDict

JSON_TYPE = "application/json; charset=utf-8"


def json_reply(value, status=200):
    body = json.dumps(value, ensure_ascii=False, separators=(",", ":"))
    return HttpResponse(body.encode("utf-8"), status=status, content_type=JSON_TYPE)


def result(value, more_url=None):
    reply = {"result": value}
    if more_url is not None:
        reply["more_url"] = more_url
    return json_reply(reply)


def error(text, status=200):
    return json_reply({"error": text}, status=status)


NOT_LOGIN = "not login"


def int_param(params, name):
    """The decimal integer under name, or None when it is missing or malformed."""
    text = params.get(name)
    if text is None:
        return None
    text = text.strip()
    if not text or not (text.isdigit() or (text[0] == "-" and text[1:].isdigit())):
        return None
    if len(text) > 18:
        return None
    return int(text)


def form_fields(request):
    """Form fields of a POST, read as urlencoded whatever its Content-Type says."""
    ctype = request.META.get("CONTENT_TYPE", "")
    if ctype.startswith("multipart/"):
        return request.POST
    return QueryDict(request.body, encoding="utf-8")
