#pragma once
// MD5 digests (OpenSSL libcrypto) and hexadecimal text of bytes. Pure functions, any thread.

#include "platform/foundation/Forward.h"

#include <string>
#include <string_view>

namespace ns {

// The 16 digest bytes of `data`.
Bytes md5(std::string_view data);
// 32 hexadecimal digits of the digest of the text's UTF-8 bytes.
std::string md5HexUpper(std::string_view text); // "%02X" per byte
std::string md5HexLower(std::string_view text); // "%02x" per byte

// Two hexadecimal digits per byte, in byte order.
std::string hexString(const Bytes& bytes, bool upperCase = false);

} // namespace ns
