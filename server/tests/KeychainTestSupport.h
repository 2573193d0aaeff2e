#pragma once
// The keychain works on a thread of its own: tests that look at what a keychain step wrote
// (the hand-over's suite follows its password) first let the queued calls end.
#include "platform/foundation/RunLoop.h"
#include "platform/keychain/Keychain.h"
#include "tests/support/Wait.h"

#include <atomic>
#include <memory>

// Turns the main loop until everything queued on the keychain's thread so far has run.
inline bool waitForKeychain(double seconds = 30)
{
    auto done = std::make_shared<std::atomic<bool>>(false);
    keychain::Keychain::perform([done] { *done = true; });
    return testsupport::waitUntil([done] { return done->load(); }, seconds);
}
