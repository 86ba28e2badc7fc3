// The maker's tool for signing update packages (Ed25519, libsodium). Not part of the
// program; built on request: cmake -DPLUVENOR_BUILD_SIGN_TOOL=ON, target pluvenor-sign-update.
//
//   pluvenor-sign-update keygen SECRET_KEY_FILE
//       makes a key pair: the secret key goes into SECRET_KEY_FILE (hexadecimal, mode 0600;
//       keep it off the server), the public key is printed for
//       -DPLUVENOR_UPDATE_PUBLIC_KEY=<key> of the program's build.
//   pluvenor-sign-update sign SECRET_KEY_FILE PACKAGE.zip
//       writes PACKAGE.zip.sig beside the package and prints the fragment for the package
//       address of the update answer: #sha256=<digest>&size=<bytes>&sig=<signature>
#include <sodium.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string hex(const unsigned char *bytes, std::size_t size)
{
    std::string text(size * 2 + 1, '\0');
    sodium_bin2hex(text.data(), text.size(), bytes, size);
    text.pop_back();
    return text;
}

bool readFile(const std::string &path, std::vector<unsigned char> &bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

int keygen(const std::string &secretPath)
{
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(pk, sk);
    const mode_t old = umask(077);
    std::ofstream out(secretPath, std::ios::trunc);
    umask(old);
    out << hex(sk, sizeof sk) << '\n';
    sodium_memzero(sk, sizeof sk);
    if (!out.flush()) {
        std::cerr << "cannot write " << secretPath << '\n';
        return 1;
    }
    std::cout << hex(pk, sizeof pk) << '\n';
    return 0;
}

int sign(const std::string &secretPath, const std::string &packagePath)
{
    std::vector<unsigned char> keyText, package;
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    std::size_t keyBytes = 0;
    if (!readFile(secretPath, keyText)
        || sodium_hex2bin(sk, sizeof sk, reinterpret_cast<const char *>(keyText.data()), keyText.size(), " \r\n",
                          &keyBytes, nullptr)
            != 0
        || keyBytes != sizeof sk) {
        std::cerr << "not a secret key: " << secretPath << '\n';
        return 1;
    }
    if (!readFile(packagePath, package)) {
        std::cerr << "cannot read " << packagePath << '\n';
        return 1;
    }
    unsigned char signature[crypto_sign_BYTES], digest[crypto_hash_sha256_BYTES];
    crypto_sign_detached(signature, nullptr, package.data(), package.size(), sk);
    sodium_memzero(sk, sizeof sk);
    crypto_hash_sha256(digest, package.data(), package.size());
    std::ofstream out(packagePath + ".sig", std::ios::trunc);
    out << hex(signature, sizeof signature) << '\n';
    if (!out.flush()) {
        std::cerr << "cannot write " << packagePath << ".sig\n";
        return 1;
    }
    std::cout << "#sha256=" << hex(digest, sizeof digest) << "&size=" << package.size()
              << "&sig=" << hex(signature, sizeof signature) << '\n';
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (sodium_init() < 0) {
        std::cerr << "libsodium cannot start\n";
        return 1;
    }
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "keygen")
        return keygen(args[1]);
    if (args.size() == 3 && args[0] == "sign")
        return sign(args[1], args[2]);
    std::cerr << "usage: pluvenor-sign-update keygen SECRET_KEY_FILE\n"
                 "       pluvenor-sign-update sign SECRET_KEY_FILE PACKAGE.zip\n";
    return 2;
}
