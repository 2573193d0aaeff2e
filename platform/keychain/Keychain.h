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

class Keychain {
public:
    // Queues `work` for the keychain's thread, after everything queued before it; any thread.
    // The thread lives as long as the process. At exit, queued work gets half a second to
    // end; a call still waiting then (on a prompt nobody answers) is left behind, so quitting
    // stays quick.
    static void perform(std::function<void()> work);

    // Adds the item or replaces its password.
    static bool setPassword(const GenericPassword& item, const std::string& password, std::string* error = nullptr);
    // The password; none when the item is missing (`error` left empty) or the call failed
    // (`error` says why).
    static std::optional<std::string> password(const GenericPassword& item, std::string* error = nullptr);
    // True when an item was removed; false for a missing item (`error` says so) or a failure.
    static bool removePassword(const GenericPassword& item, std::string* error = nullptr);

    // Whether a failed call's `error` says that no Secret Service answers: then every other
    // call fails the same way, and there is nothing stored to remove.
    static bool isUnavailable(const std::string& error);
};

} // namespace keychain
