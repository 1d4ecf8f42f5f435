/*
 * Computes MD5 digests through one OpenSSL EVP context that each TMD5 allocates, initialises and
 * frees. The constructor starts a digest, Update feeds bytes and Final writes the 16 result bytes;
 * MD5Of does all three for one buffer, and MD5ToHex spells a digest in lowercase hexadecimal.
 */
#include "md5.h"

#include <openssl/evp.h>

#include <new>
#include <stdexcept>

namespace plat {

TMD5::TMD5() : ctx_(EVP_MD_CTX_new()) {
    if (!ctx_) throw std::bad_alloc();
    Init();
}

TMD5::~TMD5() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(ctx_)); }

void TMD5::Init() {
    if (EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(ctx_), EVP_md5(), nullptr) != 1)
        throw std::runtime_error("MD5 is not available");
}

void TMD5::Update(const void* data, std::size_t count) {
    // An empty update never reaches EVP.
    if (count == 0) return;
    EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(ctx_), data, count);
}

TMD5Digest TMD5::Final() {
    TMD5Digest d{};
    unsigned int len = 0;
    EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(ctx_), d.data(), &len);
    return d;
}

TMD5Digest MD5Of(const void* data, std::size_t count) {
    TMD5 md5;
    md5.Update(data, count);
    return md5.Final();
}

std::string MD5ToHex(const TMD5Digest& digest) {
    static const char* hex = "0123456789abcdef";
    std::string s;
    for (auto b : digest) {
        // The high half of each byte comes first, so 0xA5 gives "a5" and a digest gives 32
        // characters.
        s.push_back(hex[b >> 4]);
        s.push_back(hex[b & 15]);
    }
    return s;
}

}  // namespace plat
