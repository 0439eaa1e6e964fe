#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;

namespace bootwell {

// A self-signed certificate with its private key, made in memory for one
// test. It is valid from a day ago for ten years, so no test depends on the
// date it runs on; or it stops being valid a given time from the moment it
// is made (before it, for one that has expired), and became valid a day
// before whichever comes first, or `startsIn` from that moment (a
// certificate not valid yet). With `altNames` it names those DNS names as
// its subject alternative names, beside its common name.
class SelfSignedCertificate {
public:
    enum class KeyType { Ec, Rsa };

    static constexpr std::chrono::seconds TenYears{3653L * 24 * 60 * 60};

    explicit SelfSignedCertificate(KeyType keyType = KeyType::Ec, std::string_view commonName = "localhost",
                                   std::chrono::seconds validFor = TenYears,
                                   std::optional<std::chrono::seconds> startsIn = std::nullopt,
                                   const std::vector<std::string>& altNames = {});

    std::string CertificatePem() const;
    // Unencrypted PKCS#8.
    std::string PrivateKeyPem() const;

    X509* Certificate() const { return certificate_.get(); }
    EVP_PKEY* PrivateKey() const { return key_.get(); }

private:
    struct KeyFree {
        void operator()(EVP_PKEY* key) const;
    };
    struct CertificateFree {
        void operator()(X509* certificate) const;
    };

    std::unique_ptr<EVP_PKEY, KeyFree> key_;
    std::unique_ptr<X509, CertificateFree> certificate_;
};

}  // namespace bootwell
