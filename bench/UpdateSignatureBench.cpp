// Checking a 64 MiB signed update file: read and Ed25519 verify, as the update
// watcher does after its copy. Judges the size limit for the board.
#include "core/record/UpdateSignature.h"
#include "platform/seams/Root.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <vector>

namespace {

// Measures UpdateSignature::VerifyFile on a 64 MiB file with a detached Ed25519 signature. The
// setup makes a key pair, stores the public half as PEM at the key path, signs a generated block
// in memory and writes block and signature side by side under a temporary root. Only the
// verification is timed.
void WriteFile(const QString& path, const void* data, size_t size) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(static_cast<const char*>(data), qint64(size));
}

}  // namespace

static void BM_VerifySigned64MiB(benchmark::State& state) {
    QTemporaryDir root;
    setenv("WAVEGEN_ROOT", root.path().toLocal8Bit().constData(), 1);
    Root::Reload();
    QDir(root.path()).mkpath("home/DateFiles");
    QDir(root.path()).mkpath("home/update");

    // A key made for this run only.
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    BIO* pem = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(pem, key);
    char* pemData = nullptr;
    // pemData points into the BIO's own buffer, so the key file is written before BIO_free.
    const long pemSize = BIO_get_mem_data(pem, &pemData);
    WriteFile(Root::Path(QString(UpdateSignature::kKeyPath)), pemData, size_t(pemSize));
    BIO_free(pem);

    std::vector<unsigned char> data(size_t(64) << 20);
    // A cheap repeatable pattern: i = 1 gives 2654435761 >> 13 = 324027, whose low byte is 187.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 2654435761u >> 13);
    unsigned char sig[UpdateSignature::kSignatureBytes];
    size_t sigSize = sizeof sig;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    // The digest stays null because Ed25519 does its own hashing and takes the whole message in
    // one EVP_DigestSign call.
    EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key);
    EVP_DigestSign(ctx, sig, &sigSize, data.data(), data.size());
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(key);
    WriteFile(Root::Path(QString("/home/update/ZKR7XXX")), data.data(), data.size());
    WriteFile(Root::Path(QString("/home/update/ZKR7XXX.sig")), sig, sigSize);

    for (auto _ : state) {
        // Any other result ends the run with an error, so a failed check never counts as
        // throughput.
        if (UpdateSignature::VerifyFile("/home/update/ZKR7XXX") != UpdateSignature::kValid) {
            state.SkipWithError("signature did not verify");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * int64_t(data.size()));
    unsetenv("WAVEGEN_ROOT");
    Root::Reload();
}
BENCHMARK(BM_VerifySigned64MiB)->Unit(benchmark::kMillisecond);
