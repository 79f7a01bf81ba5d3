#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvik {

// A small secret kept by the desktop's Secret Service (libsecret), found by its attributes,
// in the default collection. Nothing here ever asks the user: a missing or locked
// collection counts as no Secret Service. Synchronous (D-Bus round trips).
struct SecretServiceItem {
    std::string schema;                                          // e.g. "org.orvik.OrvikHub.SessionKey"
    std::vector<std::pair<std::string, std::string>> attributes; // name → value

    struct Lookup {
        bool reachable = false;            // a usable, unlocked default collection answered
        std::optional<std::string> secret; // the stored secret, if any
    };
    Lookup lookup() const;
    // Stores (or replaces) the secret; false when no usable Secret Service answers.
    bool store(const std::string& label, const std::string& secret) const;

    // The login name of the current user (for an attribute that names the user).
    static std::string currentUser();
};

} // namespace orvik
