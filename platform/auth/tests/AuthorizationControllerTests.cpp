/*
 * Tests the controller with the default service and with an installed one that answers from a
 * worker thread. The checks are: the answer comes once, on the main thread and on a later turn; a
 * second performRequests is ignored; the controller keeps itself alive and lets go when its
 * delegate is gone; and an empty request list is an error. Each test pumps the main run loop with
 * runUntil and runFor to deliver the answers.
 */
#include "platform/auth/AuthorizationController.h"
#include "platform/auth/AuthorizationService.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

using namespace asauth;

namespace {

// Acts as both delegate and anchor provider. It counts answers and anchor questions, keeps the
// last authorization or error, and records whether the answer came on the main thread.
struct Recorder : AuthorizationControllerDelegate, AuthorizationControllerPresentationContextProviding {
    std::shared_ptr<Authorization> authorization;
    std::optional<AuthorizationError> error;
    int answers = 0;
    bool answeredOnMain = false;
    int anchorQuestions = 0;
    // The window handed out as anchor, later compared with the one the service received.
    std::shared_ptr<ui::Window> anchor = ui::Window::make(cg::Rect(0, 0, 300, 200));

    void didCompleteWithAuthorization(AuthorizationController&, std::shared_ptr<Authorization> a) override
    {
        authorization = a;
        ++answers;
        answeredOnMain = ns::isMainThread();
    }
    void didCompleteWithError(AuthorizationController&, const AuthorizationError& e) override
    {
        error = e;
        ++answers;
        answeredOnMain = ns::isMainThread();
    }
    std::shared_ptr<ui::Window> presentationAnchorForAuthorizationController(AuthorizationController&) override
    {
        ++anchorQuestions;
        return anchor;
    }
};

// A stand-in for the service that the machine lacks: answers from a worker thread with the
// credential a first sign-in gives.
struct FirstSignInService : AuthorizationService {
    std::vector<std::string> scopesSeen;
    std::shared_ptr<ui::Window> anchorSeen;
    void perform(std::shared_ptr<AuthorizationRequest> request, std::shared_ptr<ui::Window> anchor, Completion completion) override
    {
        auto appleID = std::dynamic_pointer_cast<AuthorizationAppleIDRequest>(request);
        scopesSeen = appleID->requestedScopes();
        anchorSeen = anchor;
        // Filled in as a first sign-in would be: the name and e-mail are present, and the granted
        // scopes echo the requested ones.
        auto credential = std::make_shared<AuthorizationAppleIDCredential>();
        credential->user = "001234.abcdef";
        credential->email = "ann@example.org";
        credential->fullName = PersonNameComponents{"Ann", "Lee", {}, {}};
        credential->authorizedScopes = scopesSeen;
        credential->identityToken = std::vector<uint8_t>{'t', 'o', 'k'};
        credential->authorizationCode = std::vector<uint8_t>{'c', 'o', 'd', 'e'};
        auto authorization = std::make_shared<Authorization>(request->provider(), credential);
        // Completing from a detached thread checks that the controller brings the answer back to
        // the main thread.
        ns::detachThread([completion, authorization] { completion(authorization); });
    }
};

// Puts the default service back when a test ends, so later tests see notAvailable again.
struct ServiceGuard {
    ~ServiceGuard() { AuthorizationService::setShared(nullptr); }
};

std::shared_ptr<AuthorizationController> makeController(const std::shared_ptr<Recorder>& recorder)
{
    auto provider = std::make_shared<AuthorizationAppleIDProvider>();
    auto request = provider->createRequest();
    request->setRequestedScopes({AuthorizationScopeEmail, AuthorizationScopeFullName});
    // The controller holds the recorder only weakly, as both delegate and provider, so the caller
    // must keep the recorder alive to get an answer.
    auto controller = std::make_shared<AuthorizationController>(std::vector<std::shared_ptr<AuthorizationRequest>>{request});
    controller->setDelegate(recorder);
    controller->setPresentationContextProvider(recorder);
    return controller;
}

} // namespace

TEST(AuthorizationController, DefaultServiceSaysItIsNotAvailable)
{
    auto recorder = std::make_shared<Recorder>();
    makeController(recorder)->performRequests(); // the controller is not kept: it keeps itself
    EXPECT_EQ(recorder->answers, 0) << "answered on the caller's stack";
    // Pumps the main loop until the answer arrives or the limit passes. The short runFor
    // afterwards gives any second answer time to show up, so the count of 1 means something.
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return recorder->answers > 0; }, 5));
    ns::RunLoop::main().runFor(0.05);
    EXPECT_EQ(recorder->answers, 1);
    EXPECT_TRUE(recorder->answeredOnMain);
    ASSERT_TRUE(recorder->error);
    // The default UnavailableService answers with notHandled, code 1003.
    EXPECT_EQ(recorder->error->code(), AuthorizationError::Code::notHandled);
    EXPECT_EQ(recorder->error->localizedDescription(), "Sign in with Apple is not available on this system.");
    EXPECT_FALSE(recorder->authorization);
}

TEST(AuthorizationController, InjectedServiceGivesTheCredentialOnMain)
{
    ServiceGuard guard;
    auto service = std::make_shared<FirstSignInService>();
    AuthorizationService::setShared(service);
    auto recorder = std::make_shared<Recorder>();
    auto controller = makeController(recorder);
    controller->performRequests();
    controller->performRequests(); // ignored while the first runs
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return recorder->answers > 0; }, 5));
    ns::RunLoop::main().runFor(0.05);
    EXPECT_EQ(recorder->answers, 1);
    EXPECT_TRUE(recorder->answeredOnMain);
    // A single anchor question shows that the ignored second call never reached the service.
    EXPECT_EQ(recorder->anchorQuestions, 1);
    EXPECT_EQ(service->anchorSeen, recorder->anchor);
    // The scopes arrive in the order makeController set them.
    EXPECT_EQ(service->scopesSeen, (std::vector<std::string>{"email", "full_name"}));

    ASSERT_TRUE(recorder->authorization);
    auto credential = std::dynamic_pointer_cast<AuthorizationAppleIDCredential>(recorder->authorization->credential());
    ASSERT_TRUE(credential);
    EXPECT_EQ(credential->user, "001234.abcdef");
    EXPECT_EQ(credential->fullName->givenName, "Ann");
    EXPECT_EQ(credential->fullName->familyName, "Lee");
    EXPECT_EQ(credential->email, "ann@example.org");
    EXPECT_EQ(std::string(credential->identityToken->begin(), credential->identityToken->end()), "tok");
    // The authorization's provider is the one createRequest stored in the request.
    EXPECT_TRUE(std::dynamic_pointer_cast<AuthorizationAppleIDProvider>(recorder->authorization->provider()));
}

TEST(AuthorizationController, AnswerForAGoneDelegateIsDropped)
{
    auto recorder = std::make_shared<Recorder>();
    std::weak_ptr<AuthorizationController> weakController;
    {
        auto controller = makeController(recorder);
        weakController = controller;
        controller->performRequests();
    }
    EXPECT_FALSE(weakController.expired()); // kept alive while it runs
    // Dropping the only strong reference makes the delegate's weak pointer expire before the
    // answer arrives. finish then returns without calling anyone, and the callback's copy of the
    // controller is released.
    recorder.reset();
    // There is no ASSERT on this wait; the expiry check below is the actual test.
    ns::RunLoop::main().runUntil([&] { return weakController.expired(); }, 5);
    EXPECT_TRUE(weakController.expired()); // and let go after answering nobody
}

TEST(AuthorizationController, NoRequestIsAnError)
{
    auto recorder = std::make_shared<Recorder>();
    // No presentation provider is set. With an empty list the controller answers through
    // dispatchMain before it would ask for an anchor.
    auto controller = std::make_shared<AuthorizationController>(std::vector<std::shared_ptr<AuthorizationRequest>>{});
    controller->setDelegate(recorder);
    controller->performRequests();
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return recorder->answers > 0; }, 5));
    ASSERT_TRUE(recorder->error);
    EXPECT_EQ(recorder->error->code(), AuthorizationError::Code::invalidResponse);
}
