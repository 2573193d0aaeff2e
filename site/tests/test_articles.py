"""Article paths: pages with more_url, topics, own articles, likes, comments, the full
article, create and update, removal and the article's web page."""
import datetime

from django.test import override_settings
from django.utils import timezone

from articles.models import Article, Comment, Image
from tests.helpers import SiteTestCase, digest

ARTICLE_KEYS = {"id", "title", "text", "auth_id", "auth_name", "liked", "comment",
                "open_comment", "modifie_date", "url", "show_html"}
MEDIA_KEYS = {"images", "videos", "files", "mp3s"}


@override_settings(PELK_PAGE_SIZE=10)
class ListTests(SiteTestCase):
    def setUp(self):
        super().setUp()
        start = timezone.now()
        for n in range(23):
            self.article(author=self.alice if n % 2 else self.bob, title="A%d" % n,
                         topic="music" if n % 3 == 0 else "food",
                         modified=start - datetime.timedelta(minutes=n))

    def follow(self, path):
        """Every page from path on, following more_url as the client does."""
        pages = []
        while path:
            reply = self.json(self.get(path))
            self.assertNotIn("error", reply)
            pages.append([a["title"] for a in reply["result"]])
            path = reply.get("more_url")
        return pages

    def test_pages_follow_more_url_to_the_end_newest_first(self):
        pages = self.follow("/article/articles_json.html")
        self.assertEqual([len(p) for p in pages], [10, 10, 3])
        self.assertEqual(sum(pages, []), ["A%d" % n for n in range(23)])

    def test_a_last_page_has_an_empty_more_url(self):
        reply = self.json(self.get("/article/articles_json.html?page=3"))
        self.assertEqual(reply["more_url"], "")
        self.assertEqual(self.json(self.get("/article/articles_json.html?page=9"))["result"], [])

    def test_topic_is_kept_in_more_url(self):
        pages = self.follow("/article/articles_json.html?topic=music")
        self.assertEqual(sum(pages, []), ["A%d" % n for n in range(0, 23, 3)])

    def test_list_entries_carry_the_article_keys(self):
        Comment.objects.create(article=Article.objects.get(title="A0"), author=self.alice, text="c")
        entry = self.json(self.get("/article/articles_json.html"))["result"][0]
        self.assertEqual(set(entry) & ARTICLE_KEYS, ARTICLE_KEYS)
        self.assertEqual((entry["auth_id"], entry["comment"], entry["liked"]), (self.bob.id, 1, 0))
        self.assertIsNone(entry["auth_name"])
        datetime.datetime.strptime(entry["modifie_date"], "%Y-%m-%d %H:%M:%S")
        self.assertTrue(entry["url"].startswith("http://testserver/article/"))

    def test_malformed_page_is_an_error(self):
        for page in ("abc", "0", "-1", "1" * 40):
            with self.subTest(page=page):
                reply = self.json(self.get("/article/articles_json.html?page=" + page))
                self.assertIn("error", reply)

    def test_own_articles_need_a_login_and_carry_media(self):
        self.assertEqual(self.json(self.get("/article/my_articles_json.html"))["error"], "not login")
        self.sign_in()
        pages = self.follow("/article/my_articles_json.html")
        self.assertEqual(sum(pages, []), ["A%d" % n for n in range(1, 23, 2)])
        entry = self.json(self.get("/article/my_articles_json.html"))["result"][0]
        self.assertEqual(set(entry) & MEDIA_KEYS, MEDIA_KEYS)


class LikeAndCommentTests(SiteTestCase):
    def test_like_counts_once_per_user_and_per_visitor(self):
        article = self.article()
        path = "/article/like_article_json.html?id=%d" % article.id
        self.assertEqual(self.json(self.get(path))["result"], "1")
        self.assertEqual(self.json(self.get(path))["result"], "1")
        self.sign_in(self.bob)
        self.assertEqual(self.json(self.get(path))["result"], "2")
        self.assertEqual(self.json(self.get(path))["result"], "2")

    def test_like_of_an_unknown_article_is_an_error(self):
        for query in ("id=999", "id=x", ""):
            with self.subTest(query=query):
                self.assertIn("error", self.json(self.get("/article/like_article_json.html?" + query)))

    def test_comment_arrives_as_typed_and_returns_the_count(self):
        article = self.article()
        self.sign_in(self.bob)
        path = "/article/json_add_comment.html?id=%d" % article.id
        for content_type in ("application/x-www-form-urlencoded", ""):
            with self.subTest(content_type=content_type):
                reply = self.client.generic("POST", path, b"text=a%20b%26c%3Dd\tCaf%C3%A9",
                                            content_type,
                                            HTTP_PELKSERVERVERIFY=digest(path))
                self.assertIn(self.json(reply)["result"], ("1", "2"))
        self.assertEqual([c.text for c in article.comments.all()], ["a b&c=d\tCafé"] * 2)
        full = self.json(self.get("/article/article_%d_json.html" % article.id))
        self.assertEqual(full["comments"][0]["auth_id"], self.bob.id)

    def test_comment_refusals(self):
        open_article, closed = self.article(), self.article(open_comment=False)
        path = "/article/json_add_comment.html?id=%d"
        self.assertEqual(self.json(self.post_form(path % open_article.id, "text=x"))["error"],
                         "not login")
        self.sign_in()
        cases = [(path % closed.id, "text=x"), (path % open_article.id, "text=%20"),
                 (path % 999, "text=x"), ("/article/json_add_comment.html", "text=x")]
        for target, body in cases:
            with self.subTest(target=target, body=body):
                self.assertIn("error", self.json(self.post_form(target, body)))
        self.assertEqual(Comment.objects.count(), 0)


class FullArticleTests(SiteTestCase):
    def test_full_article_is_a_plain_object_with_media_and_comments(self):
        article = self.article(title="T", text="line\r\nline")
        Image.objects.create(article=article, path="images/x.jpg", thumb_path="images/x-t.jpg",
                             width=4, height=3, sort=1)
        Image.objects.create(article=article, path="images/y.jpg", width=4, height=3, sort=0)
        reply = self.json(self.get("/article/article_%d_json.html" % article.id))
        self.assertEqual(set(reply) & (ARTICLE_KEYS | MEDIA_KEYS | {"comments"}),
                         ARTICLE_KEYS | MEDIA_KEYS | {"comments"})
        self.assertNotIn("result", reply)
        self.assertEqual([i["image"] for i in reply["images"]],
                         ["http://testserver/media/images/y.jpg",
                          "http://testserver/media/images/x.jpg"])
        self.assertEqual(reply["images"][1]["thumbnail"], "http://testserver/media/images/x-t.jpg")

    def test_unknown_or_malformed_ids_are_404_with_a_json_error(self):
        for ident in ("999", "42&x=1", "abc"):
            with self.subTest(ident=ident):
                reply = self.get("/article/article_%s_json.html" % ident)
                self.assertIn("error", self.json(reply, status=404))

    def test_web_page_shows_the_article(self):
        article = self.article(title="<Hello>", text="one\ntwo")
        page = self.client.get("/article/%d.html" % article.id)
        self.assertEqual(page.status_code, 200)
        self.assertIn(b"&lt;Hello&gt;", page.content)


class SaveTests(SiteTestCase):
    path = "/article/update_article_json.html"

    def test_create_then_update(self):
        self.sign_in()
        created = self.json(self.post_form(self.path, "title=New%20one&text=Body%0A%26more"))
        self.assertEqual((created["title"], created["text"]), ("New one", "Body\n&more"))
        self.assertEqual(created["auth_id"], self.alice.id)
        update = "%s?id=%d" % (self.path, created["id"])
        self.json(self.post_form(update, "text=Changed&title=T2"))
        full = self.json(self.get("/article/article_%d_json.html" % created["id"]))
        self.assertEqual((full["title"], full["text"]), ("T2", "Changed"))

    def test_refusals_use_the_status(self):
        article = self.article(author=self.bob, title="Bob's")
        self.assertEqual(self.post_form(self.path, "title=x").status_code, 403)
        self.sign_in()
        cases = [("%s?id=%d" % (self.path, article.id), "title=mine", 403),
                 ("%s?id=999" % self.path, "title=x", 404),
                 (self.path, "title=" + "x" * 201, 400)]
        for target, body, status in cases:
            with self.subTest(target=target):
                self.assertIn("error", self.json(self.post_form(target, body), status=status))
        self.assertEqual(Article.objects.get(id=article.id).title, "Bob's")
        self.assertEqual(Article.objects.count(), 1)

    @override_settings(DATA_UPLOAD_MAX_MEMORY_SIZE=1000)
    def test_oversized_form_is_413(self):
        self.sign_in()
        reply = self.post_form(self.path, "title=x&text=" + "y" * 2000)
        self.assertIn("too large", self.json(reply, status=413)["error"])
        self.assertEqual(Article.objects.count(), 0)

    def test_remove_only_by_the_author(self):
        mine, theirs = self.article(), self.article(author=self.bob)
        self.assertEqual(self.json(self.get("/article/remove?id=%d" % mine.id), status=403)["error"], "not login")
        self.sign_in()
        self.assertIn("not yours", self.json(self.get("/article/remove?id=%d" % theirs.id), status=403)["error"])
        for missing in ("999", "abc", ""):
            self.assertIn("No such", self.json(self.get("/article/remove?id=" + missing), status=404)["error"])
        self.assertEqual(self.json(self.get("/article/remove?id=%d" % mine.id))["result"], "removed")
        self.assertEqual(list(Article.objects.values_list("id", flat=True)), [theirs.id])
