/*
 * Reads, writes and removes secrets in the session's Secret Service through libsecret's
 * synchronous calls, each of which blocks until the keyring answers. CredentialEntry::open()
 * connects first and hands back an entry that owns its reference to the service; read(), write()
 * and remove() then find the same item through the same two attributes, service and account.
 * Failures come back as values, with a missing entry marked apart from a failing store, because
 * the command that deletes a password treats the two differently.
 */
#include "src/email/credential_store.hpp"

#include <libsecret/secret.h>

#include <iostream>
#include <memory>
#include <utility>

#include "src/email/smtp_config.hpp"
#include "src/webshell/gobject_ptr.hpp"

namespace velmora::email {

namespace {

// The schema name is matched as well as the attributes, since the flags are SECRET_SCHEMA_NONE:
// changing the name or an attribute would leave entries already stored unfound. The row with a
// null name ends the attribute list.
const SecretSchema* credential_schema() {
  static const SecretSchema schema = {"org.velmora.Credential",
                                      SECRET_SCHEMA_NONE,
                                      {
                                          {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                      },
                                      0,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr};
  return &schema;
}

struct HashTableUnref {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using AttributesPtr = std::unique_ptr<GHashTable, HashTableUnref>;

struct SecretValueUnref {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using SecretValuePtr = std::unique_ptr<SecretValue, SecretValueUnref>;

// The table borrows the strings, which outlive every call it is used for.
AttributesPtr attributes_of(const std::string& service, const std::string& account) {
  AttributesPtr table(g_hash_table_new(g_str_hash, g_str_equal));
  g_hash_table_insert(table.get(), const_cast<char*>("service"), const_cast<char*>(service.c_str()));
  g_hash_table_insert(table.get(), const_cast<char*>("account"), const_cast<char*>(account.c_str()));
  return table;
}

StoreError platform_failure(GError* error) {
  return StoreError{false, "Platform secure storage failure: " + webshell::take_error_message(error)};
}

StoreError missing_entry() { return StoreError{true, "No matching entry found in secure storage"}; }

// The Secret Service of the session (an owned reference), or null when it cannot be reached: no
// session bus (a machine used without a desktop session), or no keyring on it. The system's reason
// goes to the log; the user is told what is missing and what to do.
SecretService* connect_store() {
  GError* error = nullptr;
  SecretService* store = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
  if (!store) {
    std::cerr << "[email] no Secret Service: Couldn't access platform secure storage: "
              << webshell::take_error_message(error) << std::endl;
  }
  return store;
}

}  // namespace

// Takes over the caller's reference without adding one; the destructor gives it back.
CredentialEntry::CredentialEntry(SecretService* store, std::string service, std::string account)
    : store_(store), service_(std::move(service)), account_(std::move(account)) {}

// The source is left with a null store, so its destructor releases nothing; it must not be used
// for a store call again.
CredentialEntry::CredentialEntry(CredentialEntry&& other) noexcept
    : store_(std::exchange(other.store_, nullptr)),
      service_(std::move(other.service_)),
      account_(std::move(other.account_)) {}

CredentialEntry& CredentialEntry::operator=(CredentialEntry&& other) noexcept {
  if (this != &other) {
    // The reference held so far is dropped before the new one is taken. On a self-move this would
    // release the very reference being kept, hence the test above.
    if (store_) g_object_unref(store_);
    store_ = std::exchange(other.store_, nullptr);
    service_ = std::move(other.service_);
    account_ = std::move(other.account_);
  }
  return *this;
}

CredentialEntry::~CredentialEntry() {
  if (store_) g_object_unref(store_);
}

CredentialEntry::Opened CredentialEntry::open(const std::string& service, const std::string& address) {
  SecretService* store = connect_store();
  if (!store) return Opened{std::nullopt, kKeyringUnavailable};
  // Only the connection is tested: an entry is handed back even when nothing is stored under it,
  // and read() then reports it missing.
  return Opened{CredentialEntry(store, service, account_for(address)), {}};
}

std::optional<std::string> credential_store_problem() {
  SecretService* store = connect_store();
  if (!store) return std::string(kKeyringUnavailable);
  g_object_unref(store);
  return std::nullopt;
}

SecretRead CredentialEntry::read() const {
  const AttributesPtr attributes = attributes_of(service_, account_);
  GError* error = nullptr;
  SecretValuePtr value(secret_service_lookup_sync(store_, credential_schema(), attributes.get(), nullptr, &error));
  // A null value means either a failed lookup or no match, so the error has to be looked at first.
  if (error) return SecretRead{std::nullopt, platform_failure(error)};
  if (!value) return SecretRead{std::nullopt, missing_entry()};
  const gchar* text = secret_value_get_text(value.get());
  if (!text) return SecretRead{std::nullopt, StoreError{false, "Data is not UTF-8 encoded"}};
  // The text belongs to `value`, which is released on return, so the caller gets a copy.
  return SecretRead{std::string(text), {}};
}

std::optional<StoreError> CredentialEntry::write(const std::string& secret) const {
  const AttributesPtr attributes = attributes_of(service_, account_);
  // The label plays the part of a generic credential's target name: account, a full stop, service.
  const std::string label = account_ + "." + service_;
  // libsecret copies the secret with the length given. The text/plain type matters to read(),
  // where secret_value_get_text() gives null for content that is not text.
  SecretValuePtr value(secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
  GError* error = nullptr;
  if (!secret_service_store_sync(store_, credential_schema(), attributes.get(), SECRET_COLLECTION_DEFAULT,
                                 label.c_str(), value.get(), nullptr, &error)) {
    return platform_failure(error);
  }
  return std::nullopt;
}

std::optional<StoreError> CredentialEntry::remove() const {
  const AttributesPtr attributes = attributes_of(service_, account_);
  GError* error = nullptr;
  // False covers both a failure and no match; `error` tells them apart, and only the second
  // becomes a missing entry.
  const gboolean removed = secret_service_clear_sync(store_, credential_schema(), attributes.get(), nullptr, &error);
  if (error) return platform_failure(error);
  if (!removed) return missing_entry();
  return std::nullopt;
}

}  // namespace velmora::email
