#pragma once
// PelkServerKeychain: where the server client keeps passwords, the only place they are kept.
// "LastDjangoAccountPassword" holds the password last typed for a site account;
// "password", in a keychain access group named after the app-group suite, holds the password
// handed over to the app group's other process.
// Any thread. Without a keychain service nothing is kept: a store is dropped with one log line
// (never the password) and a read gives the empty text, as for a missing item.

#include <string>

class PelkServerKeychain {
public:
    static void setLastPassword(const std::string& password);
    static std::string lastPassword();

    static void setHandOverPassword(const std::string& group, const std::string& password);
    static std::string handOverPassword(const std::string& group);
};
