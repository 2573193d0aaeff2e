// Another process of the same user for the keychain tests:
//   keychain_probe SERVICE ACCOUNT GROUP    prints the password, "<none>" or "<error> reason"
#include "platform/keychain/Keychain.h"

#include <cstdio>
#include <future>

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    keychain::KeychainError error;
    std::promise<std::optional<std::string>> answer;
    keychain::Keychain::perform([&] { answer.set_value(keychain::Keychain::password({argv[1], argv[2], argv[3]}, &error)); });
    auto password = answer.get_future().get();
    if (error.kind != keychain::KeychainError::Kind::none)
        std::printf("<error> %s\n", error.message.c_str());
    else
        std::printf("%s\n", password ? password->c_str() : "<none>");
    return 0;
}
