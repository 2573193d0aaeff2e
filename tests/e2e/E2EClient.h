#pragma once
// What the end-to-end tests share: the fixture that skips or fails when the site is not there,
// and blocking forms of the client's calls (they run the main loop until the answer came).

#include "E2ESite.h"
#include "platform/foundation/Forward.h"
#include "platform/foundation/Json.h"
#include "server/client/PelkServerBody.h"
#include "server/client/PelkServerHandlers.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

// Long enough for a loaded machine; a hung request still fails instead of hanging the run.
inline constexpr double kE2ETimeout = 30;

struct E2EReply {
    bool answered = false;
    std::optional<std::string> result;
    std::optional<std::string> error;
    // The reply parsed as JSON; none when it is no JSON.
    std::optional<ns::Json> json() const;
};

// A fresh e-mail address for an account of this test alone, so tests do not depend on each
// other's order and several processes can share one site.
std::string e2eUniqueEmail(const std::string& tag);

// Starts a call with the handler given and waits for its answer.
E2EReply e2eWait(const std::function<void(PelkServerReplyHandler)>& start);
// PelkServer::shareServer() calls, waited for.
E2EReply e2eGet(const std::string& path);
E2EReply e2ePost(const std::string& path, const PelkServerFields& fields);
E2EReply e2eUpload(const std::string& path, const PelkServerParts& parts);

// A site account signed up: the user JSON of the answer (fails the test when there is none)
// and the login cookie in the shared session.
ns::Json e2eSignUp(const std::string& email, const std::string& password);
// The user JSON of "pelk/iam".
std::optional<ns::Json> e2eWhoAmI();

// One answer of PelkRequestManager: what `request` returned at once and what its handler got.
struct E2ECacheAnswer {
    bool answered = false;
    std::optional<ns::Bytes> returned;
    std::optional<ns::Bytes> data;
    bool updated = false;
    std::optional<std::string> error;
};
E2ECacheAnswer e2eCachedGet(const std::string& address);

// A real picture made here: a colour gradient of the given size.
ns::Bytes e2ePicture(int width, int height, bool png);

class E2ETest : public testing::Test {
protected:
    void SetUp() override;
};
