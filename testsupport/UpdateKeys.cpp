/*
 * Generates three key pairs on the first Get() and keeps them as PEM files in a temporary folder.
 * Each later operation loads the private key from its file and derives a public key or a signature
 * from it, so the files are the only state the methods share. A failed generation, load or signing
 * ends the program through qFatal, which spares callers any error handling.
 */
#include "testsupport/UpdateKeys.h"

#include "core/record/UpdateSignature.h"
#include "testsupport/TempRoot.h"

#include <QFile>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

// Made in process with the crypto library, so the keys exist wherever the
// tests run (an emulated board cannot start the openssl tool).
namespace {

// kEc gives a P-256 key, the other two Ed25519. The caller frees the result.
EVP_PKEY* Generate(UpdateKeys::Key key) {
    EVP_PKEY* pkey = key == UpdateKeys::kEc ? EVP_EC_gen("P-256") : EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    if (!pkey) qFatal("cannot make a test key");
    return pkey;
}

// Consumes the BIO. The data pointer refers to the BIO's own buffer, so the bytes are copied
// before it is freed.
QByteArray Drain(BIO* bio) {
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    QByteArray out(data, int(n));
    BIO_free(bio);
    return out;
}

EVP_PKEY* Load(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) qFatal("cannot read %s", qPrintable(path));
    const QByteArray pem = f.readAll();
    // This BIO reads pem in place, so pem has to outlive it.
    BIO* bio = BIO_new_mem_buf(pem.constData(), pem.size());
    EVP_PKEY* pkey = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (!pkey) qFatal("cannot load %s", qPrintable(path));
    return pkey;
}

}  // namespace

const UpdateKeys& UpdateKeys::Get() {
    static const UpdateKeys keys;
    return keys;
}

UpdateKeys::UpdateKeys() {
    for (Key key : {kUpdate, kOther, kEc}) {
        EVP_PKEY* pkey = Generate(key);
        BIO* bio = BIO_new(BIO_s_mem());
        // Without a cipher the key is written unencrypted, so Load needs no passphrase.
        PEM_write_bio_PrivateKey(bio, pkey, nullptr, nullptr, 0, nullptr, nullptr);
        EVP_PKEY_free(pkey);
        QFile f(Private(key));
        if (!f.open(QIODevice::WriteOnly) || f.write(Drain(bio)) <= 0) qFatal("cannot write %s", qPrintable(Private(key)));
    }
}

QString UpdateKeys::Private(Key key) const {
    // Indexed by the enum's value, so the order must follow Key: kEc is 2 and gives "ec.pem".
    static const char* const names[] = {"update.pem", "other.pem", "ec.pem"};
    return dir_.path() + '/' + names[key];
}

QString UpdateKeys::PrivatePemPath() const { return Private(kUpdate); }

QByteArray UpdateKeys::PublicPem(Key key) const {
    EVP_PKEY* pkey = Load(Private(key));
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(bio, pkey);
    EVP_PKEY_free(pkey);
    return Drain(bio);
}

QByteArray UpdateKeys::Sign(const QByteArray& data, Key key) const {
    EVP_PKEY* pkey = Load(Private(key));
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    QByteArray sig(64, '\0');
    // Goes in as the room in the buffer and comes back as the length written.
    size_t len = size_t(sig.size());
    // Ed25519 takes no separate digest, hence the null one, and signs only in a single call over
    // the whole data.
    const bool ok = EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, pkey) == 1 &&
                    EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &len,
                                   reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size())) == 1;
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(pkey);
    if (!ok) qFatal("cannot sign with a test key");
    sig.resize(int(len));
    return sig;
}

void UpdateKeys::Install(const TempRoot& root, Key key) const {
    root.write(UpdateSignature::kKeyPath, PublicPem(key));
}
