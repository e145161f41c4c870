// The package verification against signatures made by the real minisign tool, and the version
// order the update check compares with.
#include <gtest/gtest.h>

#include <fstream>

#include "src/webshell/config.hpp"
#include "src/webshell/invocation.hpp"
#include "src/webshell/services/minisign.hpp"
#include "support/test_support.hpp"

namespace {

using testing_support::file_bytes;
using testing_support::run_process;
using testing_support::TempDir;

void write_file(const std::filesystem::path& path, const std::string& text) {
  // The temporary stream closes at the end of the statement, so the whole file is written before
  // minisign reads it.
  std::ofstream(path, std::ios::binary) << text;
}

// A key pair made by minisign, without a password.
struct SigningKey {
  std::filesystem::path secret;
  webshell::MinisignPublicKey key;
};

SigningKey make_key(const std::filesystem::path& folder, const std::string& name) {
  const auto pub = folder / (name + ".pub");
  const auto sec = folder / (name + ".sec");
  const auto made = run_process({"/usr/bin/minisign", "-G", "-W", "-p", pub.string(), "-s", sec.string()});
  EXPECT_EQ(made.exit_code, 0) << made.err;
  // The setting's form: the base64 of the public-key file.
  auto key = webshell::parse_minisign_public_key(webshell::base64_encode(file_bytes(pub)));
  EXPECT_TRUE(key.has_value());
  // EXPECT does not stop the test, so a failed parse hands back a default key instead of reading
  // an empty optional.
  return {sec, key.value_or(webshell::MinisignPublicKey{})};
}

// Signing the same file again writes to the same .minisig path, so the text is returned at once,
// before the next call replaces it.
std::string sign(const SigningKey& key, const std::filesystem::path& file, const std::string& comment, bool legacy) {
  const auto signature = file.string() + ".minisig";
  std::vector<std::string> argv = {
      "/usr/bin/minisign", "-S", "-s", key.secret.string(), "-m", file.string(), "-t", comment, "-x", signature};
  if (legacy) argv.push_back("-l");
  const auto signed_ = run_process(argv);
  EXPECT_EQ(signed_.exit_code, 0) << signed_.err;
  return file_bytes(signature);
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& part : parts) out += part + "\n";
  return out;
}

// The signature line with its first two bytes (the algorithm) replaced.
std::string with_algorithm(const std::string& minisig, const std::string& algorithm) {
  auto parts = lines(minisig);
  // Needs at least two lines, the second valid base64; value() throws otherwise.
  auto raw = webshell::base64_decode(parts[1]).value();
  raw.replace(0, 2, algorithm);
  parts[1] = webshell::base64_encode(raw);
  return joined(parts);
}

TEST(UpdaterVerify, AcceptsOnlyTheSignedPackageOfTheAnnouncedVersion) {
  TempDir folder;
  const auto key = make_key(folder.path(), "release");
  const auto other = make_key(folder.path(), "other");
  const auto package = folder.path() / "velmora";
  const std::string bytes = "#!/bin/sh\necho new\n" + std::string(4096, '\x7f');
  write_file(package, bytes);
  const std::string prehashed = sign(key, package, "timestamp:1 version:1.0.9", false);
  const std::string legacy = sign(key, package, "version:1.0.9", true);
  const std::string foreign = sign(other, package, "version:1.0.9", false);
  // The right key over the right bytes: only the version named in the comment gives a reason to
  // refuse it.
  const std::string old_version = sign(key, package, "version:1.0.7", false);
  auto algorithm = [](const std::string& minisig) { return webshell::base64_decode(lines(minisig)[1])->substr(0, 2); };
  // Makes sure the two accepted cases really cover both algorithms, whatever the installed
  // minisign does by default.
  ASSERT_EQ(algorithm(prehashed), "ED");  // minisign's default
  ASSERT_EQ(algorithm(legacy), "Ed");

  // Each call edits a fresh copy of the prehashed signature, so the cases do not affect one
  // another.
  auto edited = [&](size_t line, const std::string& text) {
    auto parts = lines(prehashed);
    parts[line] = text;
    return joined(parts);
  };
  std::string flipped_global = lines(prehashed)[3];
  // Swaps in a different base64 letter, so the line still decodes and the refusal has to come from
  // checking the global signature.
  flipped_global[5] = flipped_global[5] == 'A' ? 'B' : 'A';
  std::string tampered = bytes;
  // The script lines take 19 bytes, so the size is 4115 and the changed byte is number 2057,
  // inside the filler: 0x7f becomes 0x7e and the length stays the same.
  tampered[bytes.size() / 2] ^= 1;

  struct Case {
    const char* name;
    std::string signature;
    std::string data;
    std::string fragment;  // empty: accepted
  };
  // The fragment pins down which check refuses. The tampered comment also names a wrong version,
  // yet the global signature must be the reason given, so the comment is not believed before it is
  // verified.
  const Case cases[] = {
      {"prehashed ED", prehashed, bytes, ""},
      {"legacy Ed", legacy, bytes, ""},
      {"another key", foreign, bytes, "signed with another key"},
      {"tampered package", prehashed, tampered, "does not match its signature"},
      {"tampered comment", edited(2, "trusted comment: timestamp:1 version:9.9.9"), bytes, "global signature"},
      {"bad global signature", edited(3, flipped_global), bytes, "global signature"},
      {"unknown algorithm", with_algorithm(prehashed, "EX"), bytes, "unknown algorithm EX"},
      {"bad base64", edited(1, "RUS***not base64***"), bytes, "not valid base64"},
      {"not a signature", "hello", bytes, "not a minisign signature"},
      {"older version signed", old_version, bytes, "does not name version 1.0.9"},
  };
  for (const auto& c : cases) {
    const auto refusal = webshell::verify_minisign(key.key, c.signature, c.data, "1.0.9");
    if (c.fragment.empty()) {
      EXPECT_EQ(refusal, std::nullopt) << c.name;
    } else {
      // ASSERT, because the lines below dereference the refusal.
      ASSERT_TRUE(refusal.has_value()) << c.name;
      EXPECT_TRUE(refusal->starts_with("signature mismatch: ")) << c.name << ": " << *refusal;
      EXPECT_NE(refusal->find(c.fragment), std::string::npos) << c.name << ": " << *refusal;
    }
  }
  // "version:1.0.9" must be a whole word of the comment.
  const std::string longer = sign(key, package, "version:1.0.90", false);
  // A plain substring search would accept this one, as "version:1.0.9" is the start of
  // "version:1.0.90".
  EXPECT_TRUE(webshell::verify_minisign(key.key, longer, bytes, "1.0.9").has_value());
}

TEST(UpdaterVerify, VersionPrecedence) {
  using webshell::SemanticVersion;
  // Each version is below the next one.
  const char* ordered[] = {
      "1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",  "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",
      "1.0.0",       "1.0.8",         "1.0.10",           "1.1.0-0.3.7", "1.1.0",        "2.0.0",         "10.0.0"};
  // The 14 versions give 13 neighbouring pairs. Some would come out wrong if compared as text:
  // beta.2 and beta.11, 1.0.8 and 1.0.10, 2.0.0 and 10.0.0.
  for (size_t i = 0; i + 1 < std::size(ordered); ++i) {
    const auto lower = SemanticVersion::parse(ordered[i]);
    const auto higher = SemanticVersion::parse(ordered[i + 1]);
    EXPECT_TRUE(webshell::precedence(lower, higher) < 0) << ordered[i] << " < " << ordered[i + 1];
    // Asked in the other direction too, so an answer that ignores the order of its arguments
    // fails.
    EXPECT_TRUE(webshell::precedence(higher, lower) > 0) << ordered[i + 1] << " > " << ordered[i];
  }
  // Build metadata does not count.
  EXPECT_TRUE(webshell::precedence(SemanticVersion::parse("1.0.8+linux"), SemanticVersion::parse("1.0.8")) == 0);
  // The build part must also be cut off after a pre-release; left in, "1+a" and "1+b" would differ
  // as identifiers.
  EXPECT_TRUE(webshell::precedence(SemanticVersion::parse("1.0.8-rc.1+a"), SemanticVersion::parse("1.0.8-rc.1+b")) ==
              0);
}

}  // namespace
