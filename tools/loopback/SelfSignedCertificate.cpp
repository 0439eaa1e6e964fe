/*
 * Makes a self-signed X.509 certificate and its key in memory with OpenSSL. The constructor
 * generates an EC P-256 or RSA 2048 key, fills in version, serial, validity window, subject,
 * issuer and optional subject alternative names, then signs with SHA-256; a failure at key
 * creation, naming or signing throws. ToPem turns either object into PEM text through a memory
 * BIO.
 */
#include "tools/loopback/SelfSignedCertificate.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace bootwell {

namespace {

constexpr long OneDay = 24L * 60 * 60;
constexpr unsigned RsaBits = 2048;

struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};

EVP_PKEY* MakeKey(SelfSignedCertificate::KeyType keyType)
{
    return keyType == SelfSignedCertificate::KeyType::Rsa ? EVP_RSA_gen(RsaBits) : EVP_EC_gen("P-256");
}

template <typename Write>
std::string ToPem(Write write)
{
    // The write callback must return 1; anything else, or a BIO that could not be made, throws.
    const std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
    if (!bio || write(bio.get()) != 1) {
        throw std::runtime_error("cannot write PEM");
    }
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    // The data belongs to the BIO, so it is copied into the string before the BIO is freed.
    return std::string(data, static_cast<std::size_t>(length));
}

}  // namespace

SelfSignedCertificate::SelfSignedCertificate(KeyType keyType, std::string_view commonName,
                                             std::chrono::seconds validFor,
                                             std::optional<std::chrono::seconds> startsIn,
                                             const std::vector<std::string>& altNames)
    : key_(MakeKey(keyType)), certificate_(X509_new())
{
    if (!key_ || !certificate_) {
        throw std::runtime_error("cannot make a test key");
    }
    const std::string name(commonName);
    X509* certificate = certificate_.get();
    EVP_PKEY* key = key_.get();
    // X.509 versions count from zero, so 2 marks a v3 certificate, which extensions need.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    const long end = static_cast<long>(validFor.count());
    X509_gmtime_adj(X509_getm_notBefore(certificate),
                    startsIn ? static_cast<long>(startsIn->count()) : std::min(0L, end) - OneDay);
    X509_gmtime_adj(X509_getm_notAfter(certificate), end);
    X509_set_pubkey(certificate, key);
    X509_NAME* subject = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(name.c_str()), -1,
                               -1, 0);
    // The issuer is the subject itself, and the certificate is signed with its own key below.
    X509_set_issuer_name(certificate, subject);
    if (!altNames.empty()) {
        std::string names;
        for (const std::string& altName : altNames) {
            // Names are joined as "DNS:a,DNS:b", the form the extension config string takes.
            names += (names.empty() ? "DNS:" : ",DNS:") + altName;
        }
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, nullptr, NID_subject_alt_name, names.c_str());
        if (extension == nullptr || X509_add_ext(certificate, extension, -1) != 1) {
            // Freed on the failure path as well as after a successful add.
            X509_EXTENSION_free(extension);
            throw std::runtime_error("cannot name the test certificate's alternative names");
        }
        X509_EXTENSION_free(extension);
    }
    if (X509_sign(certificate, key, EVP_sha256()) <= 0) {
        throw std::runtime_error("cannot sign the test certificate");
    }
}

// The deleters are defined here so the header needs only the OpenSSL type declarations.
void SelfSignedCertificate::KeyFree::operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }

void SelfSignedCertificate::CertificateFree::operator()(X509* certificate) const { X509_free(certificate); }

std::string SelfSignedCertificate::CertificatePem() const
{
    return ToPem([this](BIO* bio) { return PEM_write_bio_X509(bio, certificate_.get()); });
}

std::string SelfSignedCertificate::PrivateKeyPem() const
{
    // No cipher and no password, so the key is written unencrypted.
    return ToPem(
        [this](BIO* bio) { return PEM_write_bio_PrivateKey(bio, key_.get(), nullptr, nullptr, 0, nullptr, nullptr); });
}

}  // namespace bootwell
