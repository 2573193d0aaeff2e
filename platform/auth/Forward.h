#pragma once
// Declarations of the Sign in with Apple module (namespace asauth).

namespace asauth {

class AuthorizationError;
struct PersonNameComponents;
class AuthorizationCredential;
class AuthorizationAppleIDCredential;
class Authorization;
class AuthorizationRequest;
class AuthorizationAppleIDRequest;
class AuthorizationAppleIDProvider;
class AuthorizationController;
class AuthorizationControllerDelegate;
class AuthorizationControllerPresentationContextProviding;
class AuthorizationService;

}
