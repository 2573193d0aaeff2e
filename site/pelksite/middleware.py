"""Request checks shared by every path: the verification header and readable errors."""
import logging

from django.conf import settings
from django.core.exceptions import RequestDataTooBig

from pelksite import replies, verify

log = logging.getLogger("pelk.site")


class VerifyMiddleware:
    """Refuses a request whose "PELKSERVERVERIFY" does not match; requests without it pass."""

    def __init__(self, get_response):
        self.get_response = get_response

    def __call__(self, request):
        given = request.META.get("HTTP_PELKSERVERVERIFY")
        if given is not None and not verify.verified(request, given):
            log.warning("verification failed for %s", request.path)
            return replies.error("PELKSERVERVERIFY does not match this request.", status=403)
        return self.get_response(request)


class JsonErrorsMiddleware:
    """Turns any failure inside a view into a JSON reply instead of an HTML error page."""

    def __init__(self, get_response):
        self.get_response = get_response

    def __call__(self, request):
        reply = self.get_response(request)
        if reply.status_code >= 400 and not reply.get("Content-Type", "").startswith(
                "application/json"):
            # Django's own refusals (such as a wrong method) come with an empty or HTML body.
            text = {405: "Method not allowed here."}.get(reply.status_code, "Request refused.")
            return replies.error(text, status=reply.status_code)
        return reply

    def process_exception(self, request, exception):
        if isinstance(exception, RequestDataTooBig):
            return replies.error("The request body is too large.", status=413)
        log.exception("failure in %s", request.path)
        return replies.error("The server failed to handle this request.", status=500)


def too_large(request):
    """A 413 reply when the body exceeds the upload limit, else None."""
    try:
        length = int(request.META.get("CONTENT_LENGTH") or 0)
    except ValueError:
        return replies.error("Bad Content-Length.", status=400)
    if length > settings.PELK_MAX_UPLOAD_BYTES:
        return replies.error("The upload is larger than %d bytes." % settings.PELK_MAX_UPLOAD_BYTES,
                             status=413)
    return None

