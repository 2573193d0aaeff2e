"""Every path of the site. Unknown paths and failures answer JSON, never an HTML page."""
import os

from django.urls import path, re_path
from django.views.decorators.http import require_http_methods

from articles import media as media_views
from articles import views as article_views
from pelk import faces, push
from pelk import views as account_views
from pelksite import cached, pdf, replies

_PDF_TIME = os.path.getmtime(pdf.__file__)
_PDF_CACHE = {}


@require_http_methods(["GET", "HEAD"])
def static_document(request, name):
    if name not in pdf.DOCUMENTS:
        return replies.error("No such document.", status=404)
    if name not in _PDF_CACHE:
        _PDF_CACHE[name] = pdf.make_pdf(*pdf.DOCUMENTS[name])
    return cached.bytes_reply(request, _PDF_CACHE[name], "application/pdf", _PDF_TIME)


urlpatterns = [
    path("pelk/iam", account_views.iam),
    path("pelk/load", account_views.load),
    path("pelk/json_reset_password", account_views.json_reset_password),
    path("pelk/is_available_username", account_views.is_available_username),
    path("pelk/register", account_views.register),
    path("pelk/update", account_views.update),
    path("pelk/freshNotificationToken", push.fresh_notification_token),
    path("pelk/push_user_notification", push.push_user_notification),
    path("pelk/updateface", faces.updateface),
    path("pelk/userface", faces.userface),
    path("article/articles_json.html", article_views.articles_json),
    path("article/my_articles_json.html", article_views.my_articles_json),
    path("article/like_article_json.html", article_views.like_article_json),
    path("article/json_add_comment.html", article_views.json_add_comment),
    re_path(r"^article/article_(?P<ident>[^/]+)_json\.html$", article_views.article_json),
    path("article/update_article_json.html", article_views.update_article_json),
    path("article/remove", article_views.remove),
    path("article/<int:article_id>.html", article_views.article_page),
    path("media/<path:rel>", media_views.serve),
    path("static/<str:name>", static_document),
]
for _kind in media_views.KINDS:
    urlpatterns += [
        path("article/%s_update" % _kind, media_views.update_view(_kind)),
        path("article/%s_remove" % _kind, media_views.remove_view(_kind)),
    ]


def _handler(status, text):
    def view(request, exception=None):
        return replies.error(text, status=status)
    return view


handler400 = _handler(400, "Bad request.")
handler403 = _handler(403, "Forbidden.")
handler404 = _handler(404, "No such path.")
handler500 = _handler(500, "The server failed to handle this request.")
