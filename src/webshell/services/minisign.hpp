// Minisign signatures, checked with libsodium: the public key of the updater settings and the
// verification of a downloaded package against its .minisig text.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace webshell {

struct MinisignPublicKey {
  std::array<unsigned char, 8> key_id{};
  std::array<unsigned char, 32> key{};  // Ed25519
};

// The setting is the base64 of a minisign public-key file ("untrusted comment: …" then the key
// line); the bare key line is accepted too.
std::optional<MinisignPublicKey> parse_minisign_public_key(const std::string& setting);

// Checks `data` against the .minisig text: the key id, the signature of the data ("ED": of its
// BLAKE2b-512 hash, minisign's default; "Ed": of the data itself), the global signature over the
// signature and the trusted comment, and that the trusted comment names `version` as a
// "version:<version>" word (the description that announces the version is not signed itself).
// Answers std::nullopt when everything holds, else a text that begins "signature mismatch: ".
std::optional<std::string> verify_minisign(const MinisignPublicKey& key, const std::string& signature_text,
                                           std::string_view data, const std::string& version);

}  // namespace webshell
