"""Article, media and comment records as the client reads them. Media addresses are full
addresses written raw: the client escapes what an address does not allow in attachment names
itself, so escaping here would be escaped twice."""
from django.db.models import Count
from django.utils import timezone

from articles.models import Article
from pelk.userjson import display_name

DATE_FORMAT = "%Y-%m-%d %H:%M:%S"


def server_date(moment):
    return timezone.localtime(moment, timezone.utc).strftime(DATE_FORMAT)


def origin(request):
    return request.scheme + "://" + request.get_host()


def media_address(request, rel):
    return origin(request) + "/media/" + rel if rel else ""


def with_counts(queryset):
    return queryset.select_related("author").annotate(
        n_likes=Count("likes", distinct=True), n_comments=Count("comments", distinct=True))


def counted(article_id):
    return with_counts(Article.objects.filter(id=article_id)).first()


def image_json(item, request):
    return {"id": item.id, "thumbnail": media_address(request, item.thumb_path or item.path),
            "image": media_address(request, item.path), "image_width": item.width,
            "image_height": item.height, "text": item.text}


def video_json(item, request):
    return {"id": item.id, "thumbnail": media_address(request, item.thumb_path),
            "video": media_address(request, item.path), "video_width": item.width,
            "video_height": item.height, "duration": item.duration, "text": item.text}


def file_json(item, request):
    return {"id": item.id, "file": media_address(request, item.path), "filename": item.filename,
            "size": item.size, "text": item.text}


def mp3_json(item, request):
    return {"id": item.id, "mp3": media_address(request, item.path), "filename": item.filename,
            "size": item.size, "duration": item.duration, "text": item.text}


def comment_json(comment):
    return {"id": comment.id, "auth_id": comment.author_id,
            "auth_name": display_name(comment.author), "date": server_date(comment.created),
            "text": comment.text}


def article_json(article, request, media=False, comments=False):
    """The article dictionary; `article` comes from with_counts()."""
    reply = {
        "id": article.id,
        "title": article.title,
        "text": article.text,
        "topic": article.topic,
        "auth_id": article.author_id,
        "auth_name": display_name(article.author),
        "liked": article.n_likes,
        "comment": article.n_comments,
        "open_comment": article.open_comment,
        "modifie_date": server_date(article.modified),
        "url": origin(request) + "/article/%d.html" % article.id,
        "show_html": article.show_html,
    }
    if media:
        reply["images"] = [image_json(i, request) for i in article.images.all()]
        reply["videos"] = [video_json(i, request) for i in article.videos.all()]
        reply["files"] = [file_json(i, request) for i in article.files.all()]
        reply["mp3s"] = [mp3_json(i, request) for i in article.mp3s.all()]
    if comments:
        reply["comments"] = [comment_json(c) for c in
                             article.comments.select_related("author").order_by("created", "id")]
    return reply
