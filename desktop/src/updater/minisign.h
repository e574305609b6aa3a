#pragma once
// Verification of minisign signatures: Ed25519 over the file ("Ed") or over its BLAKE2b-512
// hash ("ED"), signed by the configured key (matched by key id), plus the global signature that
// binds the trusted comment to the file's signature.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "updater/update_error.h"

namespace app_lib::updater {

struct PublicKey {
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 32> key{};
};

// `configured` is the Base64 text of a minisign public-key file (a comment line and the key
// line), as the build setting holds it.
Fallible<PublicKey> parse_public_key(std::string_view configured);

// `signature` is the Base64 text of a minisign signature file. The file is read in pieces, so
// a large bundle is not held in memory for the pre-hashed form.
Failure verify_file(const PublicKey& key, std::string_view signature, const std::filesystem::path& file);

}  // namespace app_lib::updater
