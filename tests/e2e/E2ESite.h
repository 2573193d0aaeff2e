#pragma once
// The development site the end-to-end tests talk to, started once per test program.
//
// A CTest run shares one site among the test programs' processes: CTest's fixture starts it in
// the folder named by PELK_E2E_SITE and stops it after the last test. A program run by hand
// (or one that finds no running site there) starts its own in a fresh temporary folder and stops
// it at exit, also when a test fails or the program dies of a fatal signal.
// Without Django the site cannot run: `skipReason` says so and every test skips.
// Main thread only.

#include <optional>
#include <string>

class E2ESite {
public:
    // Starts or joins the site and points the shared PelkServer at it. Sets MARLOWEN_HOME to a
    // fresh temporary folder first, so the client's cookies and cache are this run's alone.
    static void setUp();
    static void tearDown();

    // Empty when the site runs; else why the tests skip.
    static const std::string& skipReason();
    // Empty unless Django is there but the site would not start (the tests then fail).
    static const std::string& startFailure();
    static int port();
    static const std::string& address(); // "http://127.0.0.1:N"
    static const std::string& home();    // the client's MARLOWEN_HOME
    // The site's data folder (its database, media and "site.log"); empty without a site.
    static std::string dataFolder();
    // The password of the seeded demo accounts (PELK_DEMO_PASSWORD, else its default).
    static std::string demoPassword();

};
