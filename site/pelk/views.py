"""Account paths: who-am-I, sign-in and sign-up, password reset, user-name check, registration
and profile updates. Replies are user JSON (with "error" when no account is named) or the
reply envelope."""
import hashlib
import logging

from django.contrib.auth import authenticate, get_user_model, login
from django.contrib.auth.tokens import default_token_generator
from django.core.mail import send_mail
from django.db import IntegrityError, transaction
from django.http import HttpResponse
from django.utils.encoding import force_bytes
from django.utils.http import urlsafe_base64_encode
from django.views.decorators.http import require_GET

from pelk.models import Profile
from pelk.userjson import is_email, user_json
from pelksite import replies

log = logging.getLogger("pelk.accounts")
User = get_user_model()

MIN_PASSWORD = 6


def site_name(text):
    """Site accounts are named by their e-mail address, whatever its letter case."""
    return text.lower() if is_email(text) else text


def md5_hex(text):
    return hashlib.md5(text.encode("utf-8")).hexdigest().upper()


@require_GET
def iam(request):
    if not request.user.is_authenticated:
        return replies.error(replies.NOT_LOGIN)
    return replies.json_reply(user_json(request.user))


def _create(username, password, email="", kind=Profile.SITE, first="", last=""):
    with transaction.atomic():
        user = User.objects.create_user(username=username, password=password, email=email,
                                        first_name=first[:150], last_name=last[:150])
        Profile.objects.create(user=user, kind=kind)
    return user


def _sign_in(request, user):
    login(request, user, backend="django.contrib.auth.backends.ModelBackend")
    log.info("signed in %s", user.username)
    return replies.json_reply(user_json(user))


def _apple(request, apple_id, params):
    user = User.objects.filter(username=apple_id).first()
    if user is not None and Profile.of(user).kind != Profile.APPLE:
        return replies.error("This account does not use Sign in with Apple.")
    if user is None:
        try:
            user = _create(apple_id, None, params.get("email", ""), Profile.APPLE,
                           params.get("firstName", ""), params.get("lastName", ""))
        except IntegrityError:
            return replies.error("This account already exists.")
    return _sign_in(request, user)


@require_GET
def load(request):
    params = request.GET
    name, password, create = params.get("user", ""), params.get("password", ""), params.get("create")
    if not name or not password or create not in ("true", "false"):
        return replies.error("The sign-in request needs user, password and create.")
    if create == "false":
        user = authenticate(request, username=site_name(name), password=password)
        if user is None:
            return replies.error("Wrong e-mail address or password.")
        return _sign_in(request, user)
    # Sign in with Apple: the password is the identifier's own digest. Never for e-mail
    # addresses, so that it cannot open a site account.
    if not is_email(name) and password == md5_hex(name):
        return _apple(request, name, params)
    if params.get("email") != name or not is_email(name):
        return replies.error("Please sign up with a valid e-mail address.")
    name = site_name(name)
    if len(password) < MIN_PASSWORD:
        return replies.error("The password needs at least %d characters." % MIN_PASSWORD)
    if User.objects.filter(username=name).exists():
        return replies.error("This e-mail address is already registered.")
    try:
        user = _create(name, password, name)
    except IntegrityError:
        return replies.error("This e-mail address is already registered.")
    return _sign_in(request, user)


@require_GET
def json_reset_password(request):
    email = site_name(request.GET.get("email", ""))
    if not is_email(email):
        return replies.error("Please enter a valid e-mail address.")
    user = User.objects.filter(username=email, profile__kind=Profile.SITE).first()
    if user is not None:
        uid = urlsafe_base64_encode(force_bytes(user.pk))
        token = default_token_generator.make_token(user)
        send_mail("Password reset", "Your reset code: %s/%s\n" % (uid, token),
                  None, [user.email or email])
        log.info("password reset mail written for %s", email)
    # The same answer whether or not the address has an account.
    return replies.result("If %s belongs to an account, a reset message is on its way." % email)


@require_GET
def is_available_username(request):
    name = site_name(request.GET.get("username", ""))
    free = bool(name) and len(name) <= 150 and not User.objects.filter(username=name).exists()
    return HttpResponse(b"YES" if free else b"NO", content_type="text/plain; charset=utf-8")


@require_GET
def register(request):
    name, password = site_name(request.GET.get("username", "")), request.GET.get("password", "")
    if not is_email(name) or len(name) > 150:
        return replies.error("The user name must be an e-mail address.")
    if len(password) < MIN_PASSWORD:
        return replies.error("The password needs at least %d characters." % MIN_PASSWORD)
    try:
        user = _create(name, password, name)
    except IntegrityError:
        return replies.error("This user name is already taken.")
    return _sign_in(request, user)


# Profile members the client updates, with their length limits.
UPDATABLE = {"firstName": 150, "lastName": 150, "email": 254, "mobile": 32, "nickName": 100,
             "whatup": 1000}


@require_GET
def update(request):
    if not request.user.is_authenticated:
        return replies.error(replies.NOT_LOGIN)
    keys = [k for k in request.GET if k in UPDATABLE]
    if len(keys) != 1:
        return replies.error("Give exactly one of: %s." % ", ".join(sorted(UPDATABLE)))
    key = keys[0]
    value = request.GET.get(key, "")
    if len(value) > UPDATABLE[key]:
        return replies.error("%s is longer than %d characters." % (key, UPDATABLE[key]))
    if key == "email" and value and not is_email(value):
        return replies.error("Please enter a valid e-mail address.")
    user, profile = request.user, Profile.of(request.user)
    if key == "firstName":
        user.first_name = value
    elif key == "lastName":
        user.last_name = value
    elif key == "email":
        if value != user.email:
            profile.email_verified = False
        user.email = value
    elif key == "mobile":
        if value != profile.mobile:
            profile.mobile_verified = False
        profile.mobile = value
    elif key == "nickName":
        profile.nick_name = value
    else:
        profile.whatup = value
    user.save()
    profile.save()
    return replies.json_reply(user_json(user))
