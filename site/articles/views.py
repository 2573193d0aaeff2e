"""Article paths: the list pages, likes, comments, the full article, create and update,
removal and the article's web page."""
import html
import logging
from urllib.parse import quote

from django.conf import settings
from django.db import IntegrityError
from django.http import HttpResponse
from django.utils import timezone
from django.views.decorators.http import require_GET, require_POST

from articles import records
from articles.models import Article, Comment, Like
from pelksite import replies

log = logging.getLogger("pelk.articles")

MAX_TITLE = 200
MAX_TEXT = 100000
MAX_COMMENT = 5000


def _page(request, queryset, path, extra_query, media):
    page = replies.int_param(request.GET, "page") if "page" in request.GET else 1
    if page is None or page < 1:
        return replies.error("page must be a number from 1 on.")
    size = settings.PELK_PAGE_SIZE
    rows = list(records.with_counts(queryset).order_by("-modified", "-id")
                [(page - 1) * size:page * size + 1])
    more = ""
    if len(rows) > size:
        rows = rows[:size]
        more = "%s?%spage=%d" % (path, extra_query, page + 1)
    return replies.result([records.article_json(a, request, media=media) for a in rows], more)


@require_GET
def articles_json(request):
    topic = request.GET.get("topic", "")
    queryset = Article.objects.all()
    extra = ""
    if topic:
        queryset = queryset.filter(topic=topic)
        extra = "topic=%s&" % quote(topic, safe="")
    return _page(request, queryset, "/article/articles_json.html", extra, media=False)


@require_GET
def my_articles_json(request):
    if not request.user.is_authenticated:
        return replies.error(replies.NOT_LOGIN)
    return _page(request, Article.objects.filter(author=request.user),
                 "/article/my_articles_json.html", "", media=True)


def _article_or_none(request):
    article_id = replies.int_param(request.GET, "id")
    if article_id is None:
        return None
    return Article.objects.filter(id=article_id).first()


@require_GET
def like_article_json(request):
    article = _article_or_none(request)
    if article is None:
        return replies.error("No such article.")
    if request.user.is_authenticated:
        like = {"user": request.user}
    else:
        # Visitors without an account count once per session.
        if not request.session.session_key:
            request.session["visitor"] = True
            request.session.save()
        like = {"user": None, "session_key": request.session.session_key}
    try:
        Like.objects.get_or_create(article=article, **like)
    except IntegrityError:
        pass
    return replies.result(str(article.likes.count()))


@require_POST
def json_add_comment(request):
    if not request.user.is_authenticated:
        return replies.error(replies.NOT_LOGIN)
    article = _article_or_none(request)
    if article is None:
        return replies.error("No such article.")
    if not article.open_comment:
        return replies.error("Comments are closed for this article.")
    text = replies.form_fields(request).get("text", "")
    if not text.strip():
        return replies.error("A comment needs a text.")
    if len(text) > MAX_COMMENT:
        return replies.error("A comment has at most %d characters." % MAX_COMMENT)
    Comment.objects.create(article=article, author=request.user, text=text)
    return replies.result(str(article.comments.count()))


def _full(request, article_id):
    article = records.counted(article_id)
    return replies.json_reply(records.article_json(article, request, media=True, comments=True))


@require_GET
def article_json(request, ident):
    article_id = replies.int_param({"id": ident}, "id")
    if article_id is None or not Article.objects.filter(id=article_id).exists():
        return replies.error("No such article.", status=404)
    return _full(request, article_id)


@require_POST
def update_article_json(request):
    if not request.user.is_authenticated:
        return replies.error(replies.NOT_LOGIN, status=403)
    fields = replies.form_fields(request)
    title, text = fields.get("title", ""), fields.get("text", "")
    if len(title) > MAX_TITLE or len(text) > MAX_TEXT:
        return replies.error("The title has at most %d characters and the text at most %d."
                             % (MAX_TITLE, MAX_TEXT), status=400)
    if "id" in request.GET:
        article = _article_or_none(request)
        if article is None:
            return replies.error("No such article.", status=404)
        if article.author_id != request.user.id:
            return replies.error("This article is not yours.", status=403)
        article.title, article.text = title, text
        article.modified = timezone.now()
        article.save()
    else:
        article = Article.objects.create(author=request.user, title=title, text=text)
        log.info("article %d created by %s", article.id, request.user.username)
    return _full(request, article.id)


def own_article(request, article_id):
    """(article, None) when the signed-in user owns it, else (None, a refusal)."""
    if not request.user.is_authenticated:
        return None, replies.error(replies.NOT_LOGIN, status=403)
    article = Article.objects.filter(id=article_id).first() if article_id is not None else None
    if article is None:
        return None, replies.error("No such article.", status=404)
    if article.author_id != request.user.id:
        return None, replies.error("This article is not yours.", status=403)
    return article, None


@require_GET
def remove(request):
    article, refused = own_article(request, replies.int_param(request.GET, "id"))
    if refused:
        return refused
    for items in (article.images, article.videos, article.files, article.mp3s):
        for item in items.all():
            item.delete_files()
    article.delete()
    log.info("article removed by %s", request.user.username)
    return replies.result("removed")


@require_GET
def article_page(request, article_id):
    article = Article.objects.filter(id=article_id).select_related("author").first()
    if article is None:
        return replies.error("No such article.", status=404)
    parts = ["<!DOCTYPE html><html><head><meta charset='utf-8'><title>%s</title></head><body>"
             % html.escape(article.title), "<h1>%s</h1>" % html.escape(article.title)]
    parts += ["<p>%s</p>" % html.escape(p) for p in article.text.splitlines() if p.strip()]
    for image in article.images.all():
        parts.append("<p><img src='%s' alt='%s' style='max-width:100%%'></p>"
                     % (html.escape(records.media_address(request, image.path)),
                        html.escape(image.text)))
    parts.append("</body></html>")
    return HttpResponse("".join(parts), content_type="text/html; charset=utf-8")
