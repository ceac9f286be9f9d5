#pragma once
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class TempRoot;

// Throwaway update keys for tests, made once per test program: the
// repository holds no private key.
class UpdateKeys {
public:
    enum Key { kUpdate, kOther, kEc };

    static const UpdateKeys& Get();

    // The PEM public key of a key.
    QByteArray PublicPem(Key key) const;
    // The 64-byte Ed25519 signature of the bytes by kUpdate or kOther.
    QByteArray Sign(const QByteArray& data, Key key = kUpdate) const;
    // Puts a key's public half where the instrument reads its update key.
    void Install(const TempRoot& root, Key key = kUpdate) const;
    // The private key file of kUpdate, for scripts that sign with openssl.
    QString PrivatePemPath() const;

private:
    UpdateKeys();
    QString Private(Key key) const;
    QTemporaryDir dir_;
};
