#pragma once
// An Ed25519 key pair made for the tests (libsodium), standing in for the maker's: the
// loopback servers speak http, where a package needs a signature.
#include <QByteArray>
#include <QtGlobal>
#include <sodium.h>

struct TestSigningKey {
    QByteArray publicKey = QByteArray(crypto_sign_PUBLICKEYBYTES, 0);
    QByteArray secretKey = QByteArray(crypto_sign_SECRETKEYBYTES, 0);
    TestSigningKey()
    {
        if (sodium_init() < 0)
            qFatal("libsodium cannot start");
        crypto_sign_keypair(reinterpret_cast<unsigned char *>(publicKey.data()),
                            reinterpret_cast<unsigned char *>(secretKey.data()));
    }
    QByteArray sign(const QByteArray &data) const
    {
        QByteArray signature(crypto_sign_BYTES, 0);
        crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
                             reinterpret_cast<const unsigned char *>(data.constData()), quint64(data.size()),
                             reinterpret_cast<const unsigned char *>(secretKey.constData()));
        return signature;
    }
};

// The key of the tests (the maker's in their story), and another that is not.
inline const TestSigningKey &MakerTestKey()
{
    static const TestSigningKey key;
    return key;
}
inline const TestSigningKey &StrangerTestKey()
{
    static const TestSigningKey key;
    return key;
}
