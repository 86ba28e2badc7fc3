#pragma once
#include <QByteArray>
#include <QString>

namespace pluvenor {

// Ed25519 signatures of update packages (libsodium): the maker signs the package file with
// a secret key (tools/sign-update), the program checks it with the public key.

// A public key written as 64 hexadecimal digits or as base64 of its 32 bytes; empty when
// the text is neither.
QByteArray DecodeUpdatePublicKey(const QString &text);

// The key packages are checked with: the build's (BuildSettings::UpdatePublicKey). Only a
// build without one takes "升级公钥" from the section OPTIONS of options.ini (an
// administrator's own mirror, and the tests); nothing downloaded ever sets it.
QByteArray UpdatePublicKey(const QString &optionsIniPath);
inline QString UpdatePublicKeyKey()
{
    return QStringLiteral("升级公钥");
}

// Whether `signature` (64 bytes) is the maker's signature of the whole file at `path`.
bool VerifyPackageSignature(const QString &path, const QByteArray &signature, const QByteArray &publicKey);

} // namespace pluvenor
