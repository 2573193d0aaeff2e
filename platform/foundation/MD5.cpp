/*
 * Hashes bytes with OpenSSL's one-shot EVP_Digest using MD5 and writes bytes as hexadecimal text.
 * The two hex helpers chain these two steps.
 */
#include "platform/foundation/MD5.h"

#include <openssl/evp.h>

#include <cassert>

namespace ns {

Bytes md5(std::string_view data)
{
    // The buffer is sized for any digest and then trimmed to the reported length, which is 16 for
    // MD5.
    Bytes digest(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    int ok = EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_md5(), nullptr);
    assert(ok == 1 && "OpenSSL has no MD5: check the libcrypto build");
    (void)ok;
    digest.resize(length);
    return digest;
}

std::string hexString(const Bytes& bytes, bool upperCase)
{
    const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (auto byte : bytes) {
        // The high nibble comes first, so the byte 0x3A gives 3a, or 3A in upper case.
        out.push_back(digits[byte >> 4]);
        out.push_back(digits[byte & 0x0F]);
    }
    return out;
}

std::string md5HexUpper(std::string_view text) { return hexString(md5(text), true); }

std::string md5HexLower(std::string_view text) { return hexString(md5(text), false); }

} // namespace ns
