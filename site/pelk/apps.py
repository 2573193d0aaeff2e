from django.apps import AppConfig


class PelkConfig(AppConfig):
    name = "pelk"
    verbose_name = "Accounts, push devices and faces"

    def ready(self):
        from django.db.backends.signals import connection_created

        def sqlite_tuning(sender, connection, **kwargs):
            # Uploads of one save arrive at once; WAL lets readers run beside one writer.
            if connection.vendor == "sqlite":
                with connection.cursor() as cursor:
                    cursor.execute("PRAGMA journal_mode=WAL")

        connection_created.connect(sqlite_tuning)
