#include "store/digest/Digest.h"

#include <openssl/evp.h>

namespace bootwell {

namespace {

struct EvpContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

}  // namespace

// Freeing the context clears it, so that no password outlives its digest.
struct Digest::Context {
    std::unique_ptr<EVP_MD_CTX, EvpContextFree> evp;
};

void Digest::ContextEnd::operator()(Context* context) const { delete context; }

Digest::ContextHandle Digest::Start(DigestAlgorithm algorithm)
{
    // The library picks its implementation at each start, as the system's
    // policy allows (in FIPS mode there is no MD5 to pick).
    const EVP_MD* type = algorithm == DigestAlgorithm::Md5 ? EVP_md5() : EVP_sha256();
    ContextHandle context(new Context{std::unique_ptr<EVP_MD_CTX, EvpContextFree>(EVP_MD_CTX_new())});
    if (!context->evp || EVP_DigestInit_ex2(context->evp.get(), type, nullptr) != 1) {
        return nullptr;
    }
    return context;
}

Digest::ContextHandle Digest::Copy(const Context& context)
{
    ContextHandle copy(new Context{std::unique_ptr<EVP_MD_CTX, EvpContextFree>(EVP_MD_CTX_new())});
    if (!copy->evp || EVP_MD_CTX_copy_ex(copy->evp.get(), context.evp.get()) != 1) {
        return nullptr;
    }
    return copy;
}

bool Digest::Add(Context& context, std::string_view piece)
{
    return EVP_DigestUpdate(context.evp.get(), piece.data(), piece.size()) == 1;
}

bool Digest::Finish(Context& context, std::span<uint8_t> digest)
{
    if (EVP_MD_CTX_get_size(context.evp.get()) != static_cast<int>(digest.size())) {
        return false;
    }
    unsigned int length = 0;
    return EVP_DigestFinal_ex(context.evp.get(), digest.data(), &length) == 1 && length == digest.size();
}

}  // namespace bootwell
