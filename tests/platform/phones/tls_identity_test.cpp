// The phones' TLS identity: made once with the key private from the start and read back
// unchanged, made anew when the stored pair is damaged, mismatched, expiring, a link or a pipe,
// and a folder in the key's place refused. Qt's TLS classes read what is stored.

#include "platform/phones/tls_identity.h"

#include <QSslCertificate>
#include <QSslKey>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <set>
#include <sstream>
#include <sys/stat.h>

namespace cantorix::platform {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& path) {
    std::ostringstream bytes;
    bytes << std::ifstream(path, std::ios::binary).rdbuf();
    return bytes.str();
}

void write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class TlsIdentityTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tls-identity-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        m_folder = m_root / "data" / "phones";
        m_keyPath = m_folder / "phone-key.pem";
    }
    void TearDown() override { fs::remove_all(m_root); }

    // The stored certificate signed anew by the stored key, valid until daysLeft from now.
    void storeCertificateExpiringIn(long daysLeft) {
        const TlsIdentity stored = loadOrMakeTlsIdentity(m_folder);
        BIO* keyBio = BIO_new_mem_buf(stored.keyPem.data(), -1);
        BIO* certificateBio = BIO_new_mem_buf(stored.certificatePem.data(), -1);
        EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
        X509* certificate = PEM_read_bio_X509(certificateBio, nullptr, nullptr, nullptr);
        BIO* out = BIO_new(BIO_s_mem());
        X509_gmtime_adj(X509_getm_notAfter(certificate), daysLeft * 24 * 60 * 60);
        ASSERT_TRUE(X509_sign(certificate, key, EVP_sha256()) > 0 &&
                    PEM_write_bio_X509(out, certificate) == 1);
        char* data = nullptr;
        const long length = BIO_get_mem_data(out, &data);
        write(m_folder / "phone-certificate.pem", std::string(data, length));
        for (BIO* bio : {keyBio, certificateBio, out})
            BIO_free(bio);
        EVP_PKEY_free(key);
        X509_free(certificate);
    }

    fs::path m_root;
    fs::path m_folder;
    fs::path m_keyPath;
};

TEST_F(TlsIdentityTest, StoresAPrivateKeyAndACertificateQtReadsAndReadsThemBack) {
    const TlsIdentity identity = loadOrMakeTlsIdentity(m_folder);
    struct stat folderInfo {};
    struct stat keyInfo {};
    ASSERT_EQ(::stat(m_folder.c_str(), &folderInfo), 0);
    ASSERT_EQ(::lstat(m_keyPath.c_str(), &keyInfo), 0);
    EXPECT_EQ(folderInfo.st_mode & 077, 0U);
    EXPECT_EQ(keyInfo.st_mode & 0777, 0600U);
    EXPECT_EQ(contents(m_keyPath), identity.keyPem);
    EXPECT_EQ(contents(m_folder / "phone-certificate.pem"), identity.certificatePem);
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folder), fs::directory_iterator()), 2);

    const QSslCertificate certificate(QByteArray::fromStdString(identity.certificatePem));
    ASSERT_FALSE(QSslKey(QByteArray::fromStdString(identity.keyPem), QSsl::Ec).isNull());
    ASSERT_FALSE(certificate.isNull());
    EXPECT_EQ(certificate.publicKey().length(), 256);
    EXPECT_EQ(certificate.issuerDisplayName(), certificate.subjectDisplayName());
    EXPECT_TRUE(certificate.subjectDisplayName().startsWith("Cantorix on "));
    EXPECT_EQ(certificate.effectiveDate().daysTo(certificate.expiryDate()), 825);
    EXPECT_TRUE(certificate.subjectAlternativeNames().contains(QSsl::IpAddressEntry, "127.0.0.1"));
    EXPECT_EQ(QByteArray::fromStdString(identity.sha256Fingerprint),
              certificate.digest(QCryptographicHash::Sha256).toHex(':').toUpper());

    const TlsIdentity again = loadOrMakeTlsIdentity(m_folder);
    EXPECT_EQ(again.sha256Fingerprint, identity.sha256Fingerprint);
    EXPECT_EQ(again.keyPem, identity.keyPem);
}

// Each way the stored pair can become unusable, and one that is still good for months.
TEST_F(TlsIdentityTest, AnUnusablePairIsMadeAnewAsRegularFiles) {
    const std::string otherKey = loadOrMakeTlsIdentity(m_root / "other").keyPem;
    const fs::path outside = m_root / "outside.pem";
    const std::vector<std::tuple<const char*, std::function<void()>, bool>> cases = {
        {"damaged key", [&] { write(m_keyPath, "-----BEGIN PRIVATE KEY-----\nAAAA\n"); }, true},
        {"another key", [&] { write(m_keyPath, otherKey); }, true},
        {"key readable by others", [&] { fs::permissions(m_keyPath, fs::perms(0644)); }, true},
        {"no certificate", [&] { fs::remove(m_folder / "phone-certificate.pem"); }, true},
        {"expired", [&] { storeCertificateExpiringIn(-1); }, true},
        {"expires within 30 days", [&] { storeCertificateExpiringIn(10); }, true},
        {"expires in 90 days", [&] { storeCertificateExpiringIn(90); }, false},
        {"key is a link",
         [&] {
             fs::rename(m_keyPath, outside);
             fs::create_symlink(outside, m_keyPath);
         },
         true},
        {"key is a pipe",
         [&] {
             fs::remove(m_keyPath);
             ASSERT_EQ(::mkfifo(m_keyPath.c_str(), 0600), 0);
         },
         true}};
    for (const auto& [what, spoil, renewed] : cases) {
        const TlsIdentity before = loadOrMakeTlsIdentity(m_folder);
        spoil();
        const std::string certificateBefore = contents(m_folder / "phone-certificate.pem");
        const TlsIdentity after = loadOrMakeTlsIdentity(m_folder);
        EXPECT_EQ(after.keyPem != before.keyPem, renewed) << what;
        EXPECT_EQ(after.certificatePem != certificateBefore, renewed) << what;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(m_keyPath))) << what;
        EXPECT_EQ(contents(m_keyPath), after.keyPem) << what;
    }
    EXPECT_EQ(contents(outside).substr(0, 27), "-----BEGIN PRIVATE KEY-----"); // left alone
}

TEST_F(TlsIdentityTest, AFolderInTheKeysPlaceIsRefusedByName) {
    fs::create_directories(m_keyPath / "inside");
    try {
        loadOrMakeTlsIdentity(m_folder);
        FAIL() << "a folder in the key's place was accepted";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find(m_keyPath.string()), std::string::npos);
    }
    EXPECT_TRUE(fs::exists(m_keyPath / "inside"));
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
