// The phones' TLS identity in a folder of its own: made once with the key private from the
// start, read back unchanged, and made anew when the files are damaged, mismatched, expiring,
// links, pipes; a folder in the key's place is refused. Qt's TLS classes read what is stored.

#include "platform/phones/tls_identity.h"

#include <QSslCertificate>
#include <QSslKey>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <set>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace cantorix::platform {
namespace {

namespace fs = std::filesystem;

class TlsIdentityTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tls-identity-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        m_folder = m_root / "data" / "phones";
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }

    fs::path keyPath() const { return m_folder / "phone-key.pem"; }
    fs::path certificatePath() const { return m_folder / "phone-certificate.pem"; }

    static std::string contents(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    static void write(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
    static bool isRegularFile(const fs::path& path) {
        struct stat info {};
        return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    }

    // The stored certificate, signed again with the stored key but valid until daysLeft from now.
    void rewriteCertificateExpiringIn(long daysLeft) {
        const std::string keyText = contents(keyPath());
        const std::string certificateText = contents(certificatePath());
        std::unique_ptr<BIO, decltype(&BIO_free)> keyBio(
            BIO_new_mem_buf(keyText.data(), static_cast<int>(keyText.size())), BIO_free);
        std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
            PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
        std::unique_ptr<BIO, decltype(&BIO_free)> certificateBio(
            BIO_new_mem_buf(certificateText.data(), static_cast<int>(certificateText.size())),
            BIO_free);
        std::unique_ptr<X509, decltype(&X509_free)> certificate(
            PEM_read_bio_X509(certificateBio.get(), nullptr, nullptr, nullptr), X509_free);
        ASSERT_TRUE(key && certificate);
        constexpr long kDay = 24L * 60 * 60;
        ASSERT_TRUE(X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -400 * kDay));
        ASSERT_TRUE(X509_gmtime_adj(X509_getm_notAfter(certificate.get()), daysLeft * kDay));
        ASSERT_GT(X509_sign(certificate.get(), key.get(), EVP_sha256()), 0);
        std::unique_ptr<BIO, decltype(&BIO_free)> out(BIO_new(BIO_s_mem()), BIO_free);
        ASSERT_EQ(PEM_write_bio_X509(out.get(), certificate.get()), 1);
        char* data = nullptr;
        const long length = BIO_get_mem_data(out.get(), &data);
        write(certificatePath(), std::string(data, static_cast<std::size_t>(length)));
    }

    fs::path m_root;
    fs::path m_folder;
};

TEST_F(TlsIdentityTest, FirstCallStoresAPrivateKeyAndACertificateQtReads) {
    const TlsIdentity identity = loadOrMakeTlsIdentity(m_folder);

    struct stat folderInfo {};
    struct stat keyInfo {};
    ASSERT_EQ(::stat(m_folder.c_str(), &folderInfo), 0);
    ASSERT_EQ(::lstat(keyPath().c_str(), &keyInfo), 0);
    EXPECT_EQ(folderInfo.st_mode & 077, 0U);
    EXPECT_TRUE(S_ISREG(keyInfo.st_mode));
    EXPECT_EQ(keyInfo.st_mode & 0777, 0600U);
    EXPECT_EQ(contents(keyPath()), identity.keyPem);
    EXPECT_EQ(contents(certificatePath()), identity.certificatePem);
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folder), fs::directory_iterator()), 2);

    const QSslKey key(QByteArray::fromStdString(identity.keyPem), QSsl::Ec);
    const QSslCertificate certificate(QByteArray::fromStdString(identity.certificatePem));
    ASSERT_FALSE(key.isNull());
    ASSERT_FALSE(certificate.isNull());
    // Its own issuer (Qt's isSelfSigned() also wants a key usage of certificate signing, which
    // a server's certificate does not have).
    EXPECT_EQ(certificate.issuerDisplayName(), certificate.subjectDisplayName());
    EXPECT_EQ(certificate.publicKey().algorithm(), QSsl::Ec);
    EXPECT_EQ(certificate.publicKey().length(), 256);
    EXPECT_TRUE(
        certificate.subjectInfo(QSslCertificate::CommonName).value(0).startsWith("Cantorix on "));
    EXPECT_EQ(certificate.effectiveDate().daysTo(certificate.expiryDate()), 825);
    EXPECT_LT(certificate.effectiveDate(), QDateTime::currentDateTimeUtc());
    EXPECT_EQ(QByteArray::fromStdString(identity.sha256Fingerprint),
              certificate.digest(QCryptographicHash::Sha256).toHex(':').toUpper());
    const auto alternatives = certificate.subjectAlternativeNames();
    EXPECT_TRUE(alternatives.contains(QSsl::DnsEntry, "localhost"));
    EXPECT_TRUE(alternatives.contains(QSsl::IpAddressEntry, "127.0.0.1"));
}

TEST_F(TlsIdentityTest, SecondCallReadsTheSamePair) {
    const TlsIdentity first = loadOrMakeTlsIdentity(m_folder);
    const TlsIdentity second = loadOrMakeTlsIdentity(m_folder);
    EXPECT_EQ(second.sha256Fingerprint, first.sha256Fingerprint);
    EXPECT_EQ(second.keyPem, first.keyPem);
    EXPECT_EQ(second.certificatePem, first.certificatePem);
}

// Each way the stored pair can be unusable: a new matching pair replaces it, as regular files.
TEST_F(TlsIdentityTest, AnUnusablePairIsMadeAnew) {
    const fs::path otherFolder = m_root / "other";
    const std::string otherKey = loadOrMakeTlsIdentity(otherFolder).keyPem;
    const fs::path outside = m_root / "outside-key.pem";
    std::string outsideKey;
    struct Case {
        const char* what;
        std::function<void()> spoil;
    };
    const std::vector<Case> cases = {
        {"damaged key", [&] { write(keyPath(), "-----BEGIN PRIVATE KEY-----\nAAAA\n"); }},
        {"another key", [&] { write(keyPath(), otherKey); }},
        {"missing certificate", [&] { fs::remove(certificatePath()); }},
        {"expired", [&] { rewriteCertificateExpiringIn(-1); }},
        {"expires within 30 days", [&] { rewriteCertificateExpiringIn(10); }},
        {"key is a link",
         [&] {
             outsideKey = contents(keyPath());
             write(outside, outsideKey);
             fs::remove(keyPath());
             fs::create_symlink(outside, keyPath());
         }},
        {"key is a named pipe",
         [&] {
             fs::remove(keyPath());
             ASSERT_EQ(::mkfifo(keyPath().c_str(), 0600), 0);
         }},
    };
    for (const Case& spoiled : cases) {
        SCOPED_TRACE(spoiled.what);
        const TlsIdentity before = loadOrMakeTlsIdentity(m_folder);
        spoiled.spoil();
        const TlsIdentity after = loadOrMakeTlsIdentity(m_folder);
        EXPECT_NE(after.sha256Fingerprint, before.sha256Fingerprint);
        EXPECT_TRUE(isRegularFile(keyPath()));
        EXPECT_TRUE(isRegularFile(certificatePath()));
        EXPECT_EQ(contents(keyPath()), after.keyPem);
        EXPECT_EQ(loadOrMakeTlsIdentity(m_folder).sha256Fingerprint, after.sha256Fingerprint);
    }
    // The file the link pointed to is left alone.
    EXPECT_EQ(contents(outside), outsideKey);
}

TEST_F(TlsIdentityTest, ACertificateValidForMonthsIsKept) {
    loadOrMakeTlsIdentity(m_folder);
    rewriteCertificateExpiringIn(90);
    const std::string kept = contents(certificatePath());
    EXPECT_EQ(loadOrMakeTlsIdentity(m_folder).certificatePem, kept);
}

TEST_F(TlsIdentityTest, AFolderInTheKeysPlaceIsRefusedByName) {
    fs::create_directories(keyPath() / "inside");
    try {
        loadOrMakeTlsIdentity(m_folder);
        FAIL() << "a folder in the key's place was accepted";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find(keyPath().string()), std::string::npos)
            << error.what();
    }
    EXPECT_TRUE(fs::exists(keyPath() / "inside"));
}

TEST_F(TlsIdentityTest, AFileInTheFoldersPlaceIsRefused) {
    fs::create_directories(m_folder.parent_path());
    write(m_folder, "not a folder");
    EXPECT_THROW(loadOrMakeTlsIdentity(m_folder), std::runtime_error);
    EXPECT_EQ(contents(m_folder), "not a folder");
}

TEST(RandomSecretHexTest, GivesDistinctLowercaseHexOf128Bits) {
    std::set<std::string> drawn;
    for (int i = 0; i < 200; ++i) {
        const std::string secret = randomSecretHex();
        ASSERT_EQ(secret.size(), 32U);
        ASSERT_EQ(secret.find_first_not_of("0123456789abcdef"), std::string::npos) << secret;
        drawn.insert(secret);
    }
    EXPECT_EQ(drawn.size(), 200U);
}

} // namespace
} // namespace cantorix::platform
