"""Settings of the development site.

Everything that differs between runs comes from the environment:
PELK_SITE_DATA (folder of the database, media and mail), PELK_VERIFY_KEY (the key shared with
the client for the verification header), PELK_SECRET_KEY (else one is made per data folder),
PELK_MAX_UPLOAD_BYTES, PELK_CACHE_MAX_AGE, PELK_PAGE_SIZE and PELK_DEMO_PASSWORD.
"""
import os
import secrets
from pathlib import Path

BASE_DIR = Path(__file__).resolve().parent.parent
DATA_DIR = Path(os.environ.get("PELK_SITE_DATA") or BASE_DIR / "var" / "data").resolve()
DATA_DIR.mkdir(parents=True, exist_ok=True)
MEDIA_ROOT = DATA_DIR / "media"
MEDIA_URL = "/media/"


def _secret_key():
    given = os.environ.get("PELK_SECRET_KEY")
    if given:
        return given
    # One random key per data folder, readable by its owner only: sessions survive restarts.
    path = DATA_DIR / "secret_key"
    if not path.exists():
        fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
        with os.fdopen(fd, "w") as f:
            f.write(secrets.token_urlsafe(50))
    return path.read_text().strip()


SECRET_KEY = _secret_key()
DEBUG = False
ALLOWED_HOSTS = ["127.0.0.1", "localhost", "[::1]"] + [
    h for h in os.environ.get("PELK_ALLOWED_HOSTS", "").split(",") if h]

# The key the client appends before hashing the request target ("PELKSERVERVERIFY").
PELK_VERIFY_KEY = os.environ.get("PELK_VERIFY_KEY", "Qz7m")
PELK_MAX_UPLOAD_BYTES = int(os.environ.get("PELK_MAX_UPLOAD_BYTES", str(200 * 1024 * 1024)))
PELK_MAX_FACE_BYTES = 2 * 1024 * 1024
PELK_CACHE_MAX_AGE = int(os.environ.get("PELK_CACHE_MAX_AGE", "600"))
PELK_PAGE_SIZE = int(os.environ.get("PELK_PAGE_SIZE", "10"))
# Demo default, documented as such; set PELK_DEMO_PASSWORD to choose another.
PELK_DEMO_PASSWORD = os.environ.get("PELK_DEMO_PASSWORD", "demo-pass-1")

INSTALLED_APPS = [
    "django.contrib.auth",
    "django.contrib.contenttypes",
    "django.contrib.sessions",
    "pelk",
    "articles",
]

# No CSRF middleware (the client never sends a token) and no CommonMiddleware (no redirects).
MIDDLEWARE = [
    "pelksite.middleware.JsonErrorsMiddleware",
    "django.contrib.sessions.middleware.SessionMiddleware",
    "django.contrib.auth.middleware.AuthenticationMiddleware",
    "pelksite.middleware.VerifyMiddleware",
]

ROOT_URLCONF = "pelksite.urls"
WSGI_APPLICATION = "pelksite.wsgi.application"
TEMPLATES = []

DATABASES = {
    "default": {
        "ENGINE": "django.db.backends.sqlite3",
        "NAME": str(DATA_DIR / "site.sqlite3"),
        "OPTIONS": {"timeout": 30},
    }
}
DEFAULT_AUTO_FIELD = "django.db.models.AutoField"

# The login cookie carries an expiry so that the client keeps it on disk across launches.
SESSION_COOKIE_AGE = 30 * 24 * 3600
SESSION_EXPIRE_AT_BROWSER_CLOSE = False
SESSION_COOKIE_HTTPONLY = True

# Upload bodies are limited by PELK_MAX_UPLOAD_BYTES in their views; form bodies (and the
# text fields of uploads) here. Both give a readable 413.
DATA_UPLOAD_MAX_MEMORY_SIZE = 4 * 1024 * 1024
FILE_UPLOAD_MAX_MEMORY_SIZE = 4 * 1024 * 1024
FILE_UPLOAD_TEMP_DIR = None

EMAIL_BACKEND = "django.core.mail.backends.filebased.EmailBackend"
EMAIL_FILE_PATH = str(DATA_DIR / "mail")
DEFAULT_FROM_EMAIL = "site@localhost"

LANGUAGE_CODE = "en-us"
TIME_ZONE = "UTC"
USE_I18N = False
USE_TZ = True

LOGGING = {
    "version": 1,
    "disable_existing_loggers": False,
    "formatters": {"plain": {"format": "%(asctime)s %(name)s %(message)s"}},
    "handlers": {"stderr": {"class": "logging.StreamHandler", "formatter": "plain"}},
    "loggers": {
        "pelk": {"handlers": ["stderr"], "level": "INFO"},
        "django.request": {"handlers": ["stderr"], "level": "ERROR"},
    },
}
