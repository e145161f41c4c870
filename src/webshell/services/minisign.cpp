/*
 * Decodes a public key and checks a package against a signature text in steps, each failure giving
 * its own reason. verify_minisign first settles the form and the key id, then checks the data
 * signature, then the global signature that covers the trusted comment. The version is looked up
 * in that comment last, once its text is proven to come from the key holder. Both public functions
 * split their input with lines_of and rely on exact decoded sizes before they take bytes at fixed
 * offsets.
 */
#include "src/webshell/services/minisign.hpp"

#include <sodium.h>

#include <cstring>
#include <sstream>
#include <vector>

#include "src/webshell/invocation.hpp"

namespace webshell {

namespace {

constexpr std::string_view kUntrusted = "untrusted comment:";
// The ending space belongs to the prefix: it is cut off with it and is not part of the signed
// comment.
constexpr std::string_view kTrusted = "trusted comment: ";
constexpr size_t kKeyLineSize = 2 + 8 + 32;        // "Ed", key id, Ed25519 key
constexpr size_t kSignatureLineSize = 2 + 8 + 64;  // algorithm, key id, signature

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // Accepts CRLF texts; a carriage return left on the trusted comment would change the signed
    // bytes and fail the global signature.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  return lines;
}

std::string mismatch(const std::string& reason) { return "signature mismatch: " + reason; }

const unsigned char* bytes(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

// Compares whole words, so a comment with "version:1.2.0" does not pass for version "1.2", as a
// plain text search would allow.
bool names_version(const std::string& comment, const std::string& version) {
  std::istringstream words(comment);
  for (std::string word; words >> word;) {
    if (word == "version:" + version) return true;
  }
  return false;
}

}  // namespace

std::optional<MinisignPublicKey> parse_minisign_public_key(const std::string& setting) {
  std::string text = setting;
  if (auto file = base64_decode(setting); file && file->find('\n') != std::string::npos) text = *file;
  for (const auto& line : lines_of(text)) {
    if (line.empty() || line.starts_with(kUntrusted)) continue;
    const auto key = base64_decode(line);
    // The first line that is neither blank nor an untrusted comment decides; later lines are not
    // tried. The size of 42 bytes must hold before the copies below, which take bytes 2 to 9 as
    // the id and 10 to 41 as the key.
    if (!key || key->size() != kKeyLineSize || !key->starts_with("Ed")) return std::nullopt;
    MinisignPublicKey parsed;
    std::memcpy(parsed.key_id.data(), key->data() + 2, parsed.key_id.size());
    std::memcpy(parsed.key.data(), key->data() + 10, parsed.key.size());
    return parsed;
  }
  return std::nullopt;
}

std::optional<std::string> verify_minisign(const MinisignPublicKey& key, const std::string& signature_text,
                                           std::string_view data, const std::string& version) {
  // Calling this again is harmless: libsodium answers 1 when it is already initialised, and just a
  // negative value is a failure.
  if (sodium_init() < 0) return mismatch("the cryptography library could not start");
  // Four lines: untrusted comment, signature, trusted comment, global signature.
  std::vector<std::string> lines;
  for (auto& line : lines_of(signature_text)) {
    // Blank lines are dropped so that extra line ends do not upset the count of four.
    if (!line.empty()) lines.push_back(std::move(line));
  }
  if (lines.size() != 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted)) {
    return mismatch("not a minisign signature");
  }
  const auto signature = base64_decode(lines[1]);
  if (!signature || signature->size() != kSignatureLineSize) return mismatch("the signature line is not valid base64");
  const auto global = base64_decode(lines[3]);
  if (!global || global->size() != crypto_sign_BYTES) {
    return mismatch("the global signature line is not valid base64");
  }
  const std::string algorithm = signature->substr(0, 2);
  if (algorithm != "ED" && algorithm != "Ed") return mismatch("unknown algorithm " + algorithm);
  // Comparing the ids first gives a clearer reason than a failed signature check would.
  if (std::memcmp(signature->data() + 2, key.key_id.data(), key.key_id.size()) != 0) {
    return mismatch("signed with another key");
  }
  // The last 64 of the 74 bytes. This is a view into `signature`, which must stay alive and
  // unchanged until the end.
  const std::string_view signed_part = std::string_view(*signature).substr(10);

  std::string_view message = data;
  // Declared outside the branch because `message` points into it during the check. Its full 64
  // bytes select the BLAKE2b-512 length.
  std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
  if (algorithm == "ED") {
    crypto_generichash(digest.data(), digest.size(), bytes(data), data.size(), nullptr, 0);
    message = std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size());
  }
  if (crypto_sign_verify_detached(bytes(signed_part), bytes(message), message.size(), key.key.data()) != 0) {
    return mismatch("the package does not match its signature");
  }

  // The trusted comment is bound to this signature by the global signature.
  const std::string comment = lines[2].substr(kTrusted.size());
  // The raw 64 signature bytes, then the comment without its prefix. For "trusted comment:
  // version:1.2.0" that is 64 + 13 = 77 bytes.
  const std::string global_message = std::string(signed_part) + comment;
  if (crypto_sign_verify_detached(bytes(*global), bytes(global_message), global_message.size(), key.key.data()) != 0) {
    return mismatch("the trusted comment does not match its global signature");
  }
  if (!names_version(comment, version)) return mismatch("the trusted comment does not name version " + version);
  return std::nullopt;
}

}  // namespace webshell
