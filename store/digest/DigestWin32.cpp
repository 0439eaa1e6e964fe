#include "store/digest/Digest.h"

#include <windows.h>

#include <bcrypt.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace bootwell {

namespace {

// One algorithm's provider, opened once for the process (the costly step)
// and closed at its end.
class AlgorithmProvider {
public:
    explicit AlgorithmProvider(LPCWSTR name)
    {
        if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&handle_, name, nullptr, 0))) {
            handle_ = nullptr;
            return;
        }
        ULONG written = 0;
        if (!BCRYPT_SUCCESS(BCryptGetProperty(handle_, BCRYPT_OBJECT_LENGTH, reinterpret_cast<PUCHAR>(&objectLength_),
                                              sizeof objectLength_, &written, 0))) {
            objectLength_ = 0;
        }
    }
    ~AlgorithmProvider()
    {
        if (handle_ != nullptr) {
            BCryptCloseAlgorithmProvider(handle_, 0);
        }
    }
    AlgorithmProvider(const AlgorithmProvider&) = delete;
    AlgorithmProvider& operator=(const AlgorithmProvider&) = delete;

    BCRYPT_ALG_HANDLE Handle() const { return handle_; }
    // The size of the state that a hash of this algorithm keeps.
    DWORD ObjectLength() const { return objectLength_; }

private:
    BCRYPT_ALG_HANDLE handle_ = nullptr;
    DWORD objectLength_ = 0;
};

const AlgorithmProvider& ProviderOf(DigestAlgorithm algorithm)
{
    if (algorithm == DigestAlgorithm::Md5) {
        static const AlgorithmProvider md5(BCRYPT_MD5_ALGORITHM);
        return md5;
    }
    static const AlgorithmProvider sha256(BCRYPT_SHA256_ALGORITHM);
    return sha256;
}

}  // namespace

// The hash keeps its state in memory of ours, which is wiped when it ends,
// so that no password outlives its digest.
struct Digest::Context {
    BCRYPT_HASH_HANDLE hash = nullptr;
    std::vector<UCHAR> state;

    Context() = default;
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
    ~Context()
    {
        if (hash != nullptr) {
            BCryptDestroyHash(hash);
        }
        SecureZeroMemory(state.data(), state.size());
    }
};

void Digest::ContextEnd::operator()(Context* context) const { delete context; }

Digest::ContextHandle Digest::Start(DigestAlgorithm algorithm)
{
    const AlgorithmProvider& provider = ProviderOf(algorithm);
    if (provider.Handle() == nullptr || provider.ObjectLength() == 0) {
        return nullptr;
    }
    ContextHandle context(new Context);
    context->state.resize(provider.ObjectLength());
    if (!BCRYPT_SUCCESS(BCryptCreateHash(provider.Handle(), &context->hash, context->state.data(),
                                         static_cast<ULONG>(context->state.size()), nullptr, 0, 0))) {
        context->hash = nullptr;
        return nullptr;
    }
    return context;
}

Digest::ContextHandle Digest::Copy(const Context& context)
{
    ContextHandle copy(new Context);
    copy->state.resize(context.state.size());
    if (!BCRYPT_SUCCESS(BCryptDuplicateHash(context.hash, &copy->hash, copy->state.data(),
                                            static_cast<ULONG>(copy->state.size()), 0))) {
        copy->hash = nullptr;
        return nullptr;
    }
    return copy;
}

bool Digest::Add(Context& context, std::string_view piece)
{
    // CNG counts a piece in a ULONG: a longer one goes in several.
    while (!piece.empty()) {
        const auto length = static_cast<ULONG>(std::min<std::size_t>(piece.size(), std::numeric_limits<ULONG>::max()));
        // CNG only reads the input, though its pointer is not const.
        auto* bytes = reinterpret_cast<PUCHAR>(const_cast<char*>(piece.data()));
        if (!BCRYPT_SUCCESS(BCryptHashData(context.hash, bytes, length, 0))) {
            return false;
        }
        piece.remove_prefix(length);
    }
    return true;
}

bool Digest::Finish(Context& context, std::span<uint8_t> digest)
{
    return BCRYPT_SUCCESS(BCryptFinishHash(context.hash, digest.data(), static_cast<ULONG>(digest.size()), 0));
}

}  // namespace bootwell
