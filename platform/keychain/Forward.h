#pragma once
// Declarations of platform/keychain (keychain).

namespace keychain {

struct GenericPassword;
class Keychain;

} // namespace keychain
