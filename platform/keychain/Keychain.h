#pragma once
// Generic-password items in the user's Secret Service (gnome-keyring, KWallet, ...) through
// libsecret, so other processes of the same user (the share extension) can read them. An item
// is known by its service, account and access group, stored as the attributes "service",
// "account" and "access-group" of the schema "com.velmora.keychain.GenericPassword" in the
// default collection. When no Secret Service answers, every call fails with an error saying so
// and nothing is stored anywhere: there is no fallback file. Secrets are never logged.
//
// Threads: a call may wait for as long as a keyring prompt ("Choose password for new keyring",
// "Unlock keyring") stays unanswered, so the calls never run on the main thread (they abort
// there, saying so). `perform` runs work on the keychain's own thread, one piece after another
// in the order they were queued, so a write is seen by every read queued after it; the work
// hands its results to the main queue itself. Other worker threads may call too.

#include "platform/keychain/Forward.h"

#include <functional>
#include <optional>
#include <string>

namespace keychain {

struct GenericPassword {
    std::string service;
    std::string account;
    std::string accessGroup; // empty: the item belongs to no shared group
};

// Why a call failed: the kind for callers to test, the text for a log line (never the secret).
struct KeychainError {
    enum class Kind {
        none,        // the call did what it was asked, or read no item
        unavailable, // no Secret Service answers: every other call fails the same way
        notFound,    // the item to remove is missing
        failed,      // the service refused or broke off the call
    };
    Kind kind = Kind::none;
    std::string message;
};

class Keychain {
public:
    // Queues `work` for the keychain's thread, after everything queued before it; any thread.
    // The thread lives as long as the process. At exit, queued work gets half a second to
    // end; a call still waiting then (on a prompt nobody answers) is left behind, so quitting
    // stays quick.
    static void perform(std::function<void()> work);

    // Each call sets `error` (of kind none when it did what was asked).
    // Adds the item or replaces its password.
    static bool setPassword(const GenericPassword& item, const std::string& password, KeychainError* error = nullptr);
    // The password; none when the item is missing (kind none) or the call failed.
    static std::optional<std::string> password(const GenericPassword& item, KeychainError* error = nullptr);
    // True when an item was removed; false for a missing item (kind notFound) or a failure.
    static bool removePassword(const GenericPassword& item, KeychainError* error = nullptr);
};

} // namespace keychain
