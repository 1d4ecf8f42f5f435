// MD5 digests (RFC 1321) on OpenSSL's EVP interface.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {

using TMD5Digest = std::array<std::uint8_t, 16>;

class TMD5 {
public:
    TMD5();
    ~TMD5();
    TMD5(const TMD5&) = delete;
    TMD5& operator=(const TMD5&) = delete;

    // Starts a new digest; the constructor already did.
    void Init();
    void Update(const void* data, std::size_t count);
    // Ends the digest; Init must be called before the next Update.
    TMD5Digest Final();

private:
    void* ctx_;  // EVP_MD_CTX
};

TMD5Digest MD5Of(const void* data, std::size_t count);
std::string MD5ToHex(const TMD5Digest& digest);

}  // namespace plat
