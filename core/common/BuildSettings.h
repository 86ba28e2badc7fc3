#pragma once
#include <QString>

namespace pluvenor {

// Settings fixed when the program is built (CMake cache variables of the same names,
// PLUVENOR_…); an address left empty switches off what would open or send to it.
struct BuildSettings {
    // The product name of captions and the application title.
    static QString ProductName();
    // The maker's web address: the about box's link and the title line of network data files.
    static QString MakerWebAddress();
    // Scheme and host of the maker's web server ("https://host"), which takes shared
    // formulas and answers update checks; options.ini may name another.
    static QString ServerAddress();
    // The maker's Ed25519 public key for update packages (64 hexadecimal digits or base64);
    // empty: packages are trusted only over https.
    static QString UpdatePublicKey();
    // The join page of the users' discussion group.
    static QString DiscussionGroupAddress();
};

} // namespace pluvenor
