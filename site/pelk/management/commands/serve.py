"""Serves the site on loopback with a threaded WSGI server.

`--port 0` lets the system choose a free port. Once the socket listens, the address is written
to `--address-file` (atomically) and to standard output, so a caller knows when it may connect.
The server stops cleanly on SIGTERM or SIGINT.
"""
import os
import re
import signal
import sys

from django.core.management.base import BaseCommand
from django.core.servers.basehttp import ThreadedWSGIServer, WSGIRequestHandler, get_internal_wsgi_application

_SECRET = re.compile(r"((?:^|[?&])password=)[^&\s]*")


class RequestHandler(WSGIRequestHandler):
    def get_environ(self):
        env = super().get_environ()
        # The target exactly as sent, for the verification digest.
        env["RAW_URI"] = self.path
        return env

    def log_message(self, fmt, *args):
        # Sign-in requests carry the password in the query: never write it to the log.
        args = tuple(_SECRET.sub(r"\1-", a) if isinstance(a, str) else a for a in args)
        super().log_message(fmt, *args)


class Command(BaseCommand):
    help = "Serve the development site on loopback."

    def add_arguments(self, parser):
        parser.add_argument("--host", default="127.0.0.1")
        parser.add_argument("--port", type=int, default=8000)
        parser.add_argument("--address-file")

    def handle(self, *args, host, port, address_file, **options):
        application = get_internal_wsgi_application()
        server = ThreadedWSGIServer((host, port), RequestHandler, ipv6=":" in host)
        server.set_app(application)
        address = "http://%s:%d" % (host if ":" not in host else "[%s]" % host,
                                    server.server_address[1])

        def stop(signum, frame):
            raise KeyboardInterrupt

        signal.signal(signal.SIGTERM, stop)
        if address_file:
            tmp = address_file + ".tmp"
            with open(tmp, "w") as f:
                f.write(address + "\n")
            os.replace(tmp, address_file)
        sys.stdout.write(address + "\n")
        sys.stdout.flush()
        try:
            server.serve_forever(poll_interval=0.2)
        except KeyboardInterrupt:
            pass
        finally:
            server.server_close()
            if address_file and os.path.exists(address_file):
                os.remove(address_file)
