/*
 * Finds a working server for an address by logging in to each candidate with the given password,
 * and stores the first that accepts it. setup_candidates fixes the order, from the settings most
 * specific to the address to the shared providers, and push_candidate keeps out repeats.
 * email_setup_task stores nothing until a login has succeeded. When none does, the final message
 * depends on whether a server that is not a fallback refused the credentials.
 */
#include "src/email/smtp_setup.hpp"

#include <algorithm>

#include "src/email/credential_store.hpp"

namespace velmora::email {

namespace {

void push_candidate(std::vector<SmtpCandidate>& list, SmtpConfig config, bool is_fallback) {
  // Host and port alone decide, so the security mode of the earlier entry wins. With stored
  // settings for port 465 of "mail." + domain, the same guess further down is skipped and the
  // server is not tried twice.
  const bool listed = std::any_of(list.begin(), list.end(), [&](const SmtpCandidate& candidate) {
    return candidate.config.host == config.host && candidate.config.port == config.port;
  });
  if (!listed) list.push_back(SmtpCandidate{std::move(config), is_fallback});
}

}  // namespace

std::vector<SmtpCandidate> setup_candidates(const std::string& address) {
  std::vector<SmtpCandidate> list;
  const std::string domain = email_domain(address);
  if (auto stored = stored_smtp_config(address)) push_candidate(list, *stored, false);
  if (auto preset = provider_preset(domain)) {
    push_candidate(list, *preset, false);
    // A known provider ends the list, at two entries at most, so the password is not tried on
    // guessed or unrelated servers.
    return list;
  }
  if (domain.empty()) return list;
  push_candidate(list, {"mail." + domain, 465, "ssl"}, false);
  push_candidate(list, {"smtp." + domain, 465, "ssl"}, false);
  push_candidate(list, {"mail." + domain, 587, "starttls"}, false);
  push_candidate(list, {"smtp." + domain, 587, "starttls"}, false);
  // The shared providers come last, for domains whose mail they host. If the stored settings
  // already name one of them with the same port, that earlier entry stays and is not a fallback.
  push_candidate(list, {kMicrosoft365SmtpHost, 587, "starttls"}, true);
  push_candidate(list, {kGoogleSmtpHost, 465, "ssl"}, true);
  return list;
}

std::variant<SmtpConfig, std::string> email_setup_task(const std::string& address, const std::string& password,
                                                       const TransportOptions& options) {
  // The same stripped text is tested and then stored, so what sending reads later is what the
  // server accepted.
  const std::string stripped = strip_whitespace(password);
  if (trim_unicode(address).empty()) return std::string("Renseignez d'abord l'email de la société.");
  if (stripped.empty()) return std::string("Le mot de passe est vide.");

  bool refused = false;
  for (const auto& candidate : setup_candidates(address)) {
    const auto failure = test_smtp_connection(address, stripped, candidate.config, options);
    if (failure) {
      // A refusal does not stop the search, since a later server may accept the password. It is
      // remembered only to choose the final message.
      if (!candidate.is_fallback && names_credentials_refusal(*failure)) refused = true;
      continue;
    }
    // The password first, then the settings: a failure in between leaves the password stored.
    auto password_entry = CredentialEntry::open(kPasswordService, address);
    // From here a failure of the store ends the setup: the server has been found, so trying other
    // candidates would not help.
    if (!password_entry.entry) return password_entry.failure;
    if (auto error = password_entry.entry->write(stripped)) return "Enregistrement impossible: " + error->description;
    const std::string json = config_to_json_text(candidate.config);
    auto config_entry = CredentialEntry::open(kSmtpConfigService, address);
    if (!config_entry.entry) return config_entry.failure;
    if (auto error = config_entry.entry->write(json)) return "Enregistrement impossible: " + error->description;
    return candidate.config;
  }
  if (refused) {
    return std::string(
        "Le serveur a refusé la connexion. Vérifiez l'adresse email de la société et le mot de passe (mot de passe "
        "d'application si votre fournisseur l'exige).");
  }
  return std::string(
      "Impossible de trouver automatiquement le serveur d'envoi de cette adresse. Utilisez les options avancées.");
}

}  // namespace velmora::email
