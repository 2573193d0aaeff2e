"""Settings for the site's own tests: a private temporary data folder and fast hashing."""
import atexit
import os
import shutil
import tempfile

_data = tempfile.mkdtemp(prefix="pelk-site-test-")
atexit.register(shutil.rmtree, _data, True)
os.environ["PELK_SITE_DATA"] = _data
os.environ.setdefault("PELK_VERIFY_KEY", "Qz7m")

from pelksite.settings import *  # noqa: E402,F401,F403

ALLOWED_HOSTS = ["testserver", "127.0.0.1", "localhost"]
PASSWORD_HASHERS = ["django.contrib.auth.hashers.MD5PasswordHasher"]
PELK_MAX_UPLOAD_BYTES = 64 * 1024
LOGGING["loggers"]["pelk"]["level"] = "ERROR"  # noqa: F405
