#pragma once
// PelkServerKeychain: where the server client keeps passwords, the only place they are kept.
// "LastDjangoAccountPassword" holds the password last typed for a site account;
// "password", in a keychain access group named after the app-group suite, holds the password
// handed over to the app group's other process.
// Called on the main thread; every keychain call runs on the keychain's own thread, in call
// order, and answers come back on the main queue, so a keyring prompt never freezes the window.
// Without a keychain service nothing is kept: a store is dropped with one log line (never the
// password), a read gives the empty text, as for a missing item, and a hand-over logs one line
// and tries nothing more.

#include <functional>
#include <string>

class PelkServerKeychain {
public:
    // Queued; returns at once.
    static void setLastPassword(const std::string& password);

    // Sets the group's "password" item to the last typed password (`copyLastPassword`) or to
    // the empty text, then calls `then` on the keychain's thread. When the item cannot be
    // written the old one is removed, so no stale password stays behind for the other process;
    // without a keychain service there is none, and nothing is tried after the first failure.
    static void setHandOverPassword(const std::string& group, bool copyLastPassword, std::function<void()> then);
    // Reads the group's "password" item after everything queued before; `handler` gets it (the
    // empty text when missing or unreadable) on the main queue.
    static void handOverPassword(const std::string& group, std::function<void(std::string)> handler);
};
