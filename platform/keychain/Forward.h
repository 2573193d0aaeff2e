#pragma once
// Declarations of platform/keychain (keychain).

namespace keychain {

struct GenericPassword;
struct KeychainError;
class Keychain;

} // namespace keychain
