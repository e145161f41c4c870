// Credential entries of a sender address on the Secret Service (libsecret): one for the SMTP
// settings, one for the application password. There is deliberately no plain-file fallback, and
// nothing here logs a secret.
#pragma once

#include <optional>
#include <string>

typedef struct _SecretService SecretService;

namespace velmora::email {

inline constexpr const char* kSmtpConfigService = "Velmora-email-smtp";
inline constexpr const char* kPasswordService = "Velmora-email";

// The failure where no keyring can be reached. There is no other place for the password, so the
// text says what is missing and what to do instead.
inline constexpr const char* kKeyringUnavailable =
    "Coffre d'identifiants indisponible: aucun trousseau de clés de session de bureau n'est accessible ici, et le "
    "mot de passe d'envoi ne peut être gardé nulle part ailleurs. Lancez l'application depuis une session de "
    "bureau (dans sa fenêtre) pour configurer l'envoi d'emails.";

// kKeyringUnavailable when the session's keyring cannot be reached, otherwise nothing.
std::optional<std::string> credential_store_problem();

// A failure of the store. A missing entry is kept apart from every other failure.
struct StoreError {
  bool missing = false;
  std::string description;  // English, as the store reports it
};

struct SecretRead {
  std::optional<std::string> secret;
  StoreError error;  // meaningful when `secret` is empty
};

class CredentialEntry {
 public:
  struct Opened;
  // The entry of `address` (trimmed, lower-cased) under `service`. Fails with kKeyringUnavailable
  // when the store cannot be reached.
  static Opened open(const std::string& service, const std::string& address);

  CredentialEntry(CredentialEntry&&) noexcept;
  CredentialEntry& operator=(CredentialEntry&&) noexcept;
  CredentialEntry(const CredentialEntry&) = delete;
  CredentialEntry& operator=(const CredentialEntry&) = delete;
  ~CredentialEntry();

  SecretRead read() const;
  // Creates the entry or replaces its secret.
  std::optional<StoreError> write(const std::string& secret) const;
  std::optional<StoreError> remove() const;

 private:
  CredentialEntry(SecretService* store, std::string service, std::string account);

  SecretService* store_ = nullptr;  // owned reference
  std::string service_;
  std::string account_;
};

struct CredentialEntry::Opened {
  std::optional<CredentialEntry> entry;
  std::string failure;  // French, set when `entry` is empty
};

}  // namespace velmora::email
