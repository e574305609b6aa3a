/*
 * Parses a minisign public key and checks a bundle on disk against a minisign signature made with
 * it. Both inputs are Base64 around a small text file whose key and signature lines are Base64
 * again, so each is decoded, split into lines and decoded once more. Verification goes through
 * format, algorithm and key id before the bundle is read, then the bundle's signature, then the
 * one over the trusted comment. Success is an empty Failure.
 */
#include "updater/minisign.h"

#include <sodium.h>

#include <cstring>
#include <fstream>
#include <vector>

namespace app_lib::updater {
namespace {

constexpr std::size_t kSignatureBytes = 64;
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

std::optional<std::vector<std::uint8_t>> base64(std::string_view text) {
    // Room for the longest result: three bytes per four characters, plus three for an incomplete
    // last group. A signature line of 100 characters gets 78 bytes and needs 74.
    std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
    std::size_t len = 0;
    const char* end = nullptr;
    // Given an end pointer, sodium reports where it stopped instead of failing on leftover text,
    // hence the comparison with the end of the input. Line breaks, tabs and spaces are skipped.
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), "\r\n\t ", &len, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size()) {
        return std::nullopt;
    }
    out.resize(len);
    return out;
}

// The views point into the text passed in, so its buffer must outlive them. A final line break
// adds no empty line, but blank lines in between are kept.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> out;
    while (!text.empty()) {
        auto nl = text.find('\n');
        auto line = text.substr(0, nl);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        out.push_back(line);
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
    return out;
}

bool ensure_sodium() {
    // Runs once per process; sodium_init answers 1 when already initialised, which counts as
    // ready, and a failure is remembered.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

UpdateError bad_signature(std::string text) { return update_error(UpdateErrorKind::Signature, std::move(text)); }
UpdateError undecodable(std::string text) { return update_error(UpdateErrorKind::SignatureFormat, std::move(text)); }

}  // namespace

Fallible<PublicKey> parse_public_key(std::string_view configured) {
    auto bad = [](std::string why) { return update_error(UpdateErrorKind::PublicKey, "update public key: " + why); };
    if (configured.empty()) return bad("none is configured");
    auto file = base64(configured);
    if (!file) return bad("not Base64 text");
    auto lines = lines_of(std::string_view(reinterpret_cast<const char*>(file->data()), file->size()));
    if (lines.size() < 2 || lines[0].rfind("untrusted comment:", 0) != 0) return bad("not a minisign public-key file");
    auto raw = base64(lines[1]);
    // 42 bytes: the two algorithm letters, eight of key id and the 32-byte key, copied out below
    // from offsets 2 and 10.
    if (!raw || raw->size() != 2 + 8 + 32 || (*raw)[0] != 'E' || (*raw)[1] != 'd') {
        return bad("not an Ed25519 minisign key");
    }
    PublicKey key;
    std::memcpy(key.key_id.data(), raw->data() + 2, 8);
    std::memcpy(key.key.data(), raw->data() + 10, 32);
    return key;
}

Failure verify_file(const PublicKey& key, std::string_view signature, const std::filesystem::path& file) {
    if (!ensure_sodium()) return update_error(UpdateErrorKind::Signature, "the signature library did not start");
    auto text = base64(signature);
    if (!text) return undecodable("the signature is not Base64 text");
    auto lines = lines_of(std::string_view(reinterpret_cast<const char*>(text->data()), text->size()));
    if (lines.size() < 4 || lines[2].rfind(kTrustedPrefix, 0) != 0) return undecodable("not a minisign signature");
    auto sig = base64(lines[1]);
    auto global = base64(lines[3]);
    if (!sig || sig->size() != 2 + 8 + kSignatureBytes || !global || global->size() != kSignatureBytes) {
        return undecodable("the minisign signature lines are malformed");
    }
    bool prehashed = (*sig)[0] == 'E' && (*sig)[1] == 'D';
    if (!prehashed && !((*sig)[0] == 'E' && (*sig)[1] == 'd')) return undecodable("unknown signature algorithm");
    // A matching id proves nothing by itself; the two signature checks below do.
    if (std::memcmp(sig->data() + 2, key.key_id.data(), 8) != 0) {
        return bad_signature("the bundle was signed by another key");
    }
    const std::uint8_t* file_sig = sig->data() + 10;

    std::ifstream in(file, std::ios::binary);
    if (!in) return update_error(UpdateErrorKind::FileSystem, "cannot read the downloaded bundle");
    std::vector<std::uint8_t> message;
    if (prehashed) {
        crypto_generichash_state state;
        crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
        std::vector<char> buf(1 << 16);
        // The last, short read fails but still delivers bytes, so gcount keeps the loop going for
        // them: 100000 bytes arrive as 65536 and then 34464.
        while (in.read(buf.data(), static_cast<std::streamsize>(buf.size())) || in.gcount() > 0) {
            crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(buf.data()),
                                      static_cast<unsigned long long>(in.gcount()));
        }
        message.resize(crypto_generichash_BYTES_MAX);
        crypto_generichash_final(&state, message.data(), message.size());
    } else {
        message.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Reaching the end of the file does not set bad, so a read error is told apart from a
    // signature mismatch.
    if (in.bad()) return update_error(UpdateErrorKind::FileSystem, "cannot read the downloaded bundle");
    if (crypto_sign_verify_detached(file_sig, message.data(), message.size(), key.key.data()) != 0) {
        return bad_signature("the bundle's signature does not match");
    }

    // The global signature covers the file's signature followed by the trusted comment.
    auto comment = lines[2].substr(kTrustedPrefix.size());
    std::vector<std::uint8_t> bound(file_sig, file_sig + kSignatureBytes);
    bound.insert(bound.end(), comment.begin(), comment.end());
    if (crypto_sign_verify_detached(global->data(), bound.data(), bound.size(), key.key.data()) != 0) {
        return bad_signature("the trusted comment's signature does not match");
    }
    return std::nullopt;
}

}  // namespace app_lib::updater
