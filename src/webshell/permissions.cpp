/*
 * Decides whether a command may run by looking its key up in the denied table, then in the allowed
 * one, keeping the entries whose origin and labels fit the caller. Both lookups share one filter,
 * so denials and grants match by the same rules. A command that passes has its scope lists
 * replaced from the tables; a refused one keeps the lists it came with.
 */
#include "src/webshell/permissions.hpp"

#include <algorithm>

#include "src/webshell/glob.hpp"

namespace webshell {

namespace {

bool context_admits(const GrantContext& context, const CallerOrigin& origin) {
  if (context.kind != origin.kind) return false;
  // The kinds are equal here; a local grant passes without its url_pattern being read.
  return context.kind == OriginKind::Local || glob_matches(context.url_pattern, origin.url);
}

bool any_label_matches(const std::vector<std::string>& patterns, const std::string& label) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const std::string& pattern) { return glob_matches(pattern, label); });
}

bool grant_admits(const CommandGrant& grant, const Invocation& invocation) {
  // One fitting label is enough, webview or window; a grant with both pattern lists empty admits
  // no caller.
  return context_admits(grant.context, invocation.origin) &&
         (any_label_matches(grant.webview_patterns, invocation.webview_label) ||
          any_label_matches(grant.window_patterns, invocation.window_label));
}

std::vector<const CommandGrant*> admitting(const std::map<std::string, std::vector<CommandGrant>>& table,
                                           const std::string& key, const Invocation& invocation) {
  // These pointers lead into the table's own vectors, so they are valid only while the table lives
  // unchanged.
  std::vector<const CommandGrant*> out;
  auto it = table.find(key);
  if (it == table.end()) return out;
  for (const auto& grant : it->second) {
    if (grant_admits(grant, invocation)) out.push_back(&grant);
  }
  return out;
}

void append(ScopeLists& into, const ScopeLists& from) {
  into.allow.insert(into.allow.end(), from.allow.begin(), from.allow.end());
  into.deny.insert(into.deny.end(), from.deny.begin(), from.deny.end());
}

// "plugin:fs|write_file" -> "fs"
std::string service_of(const std::string& key) {
  constexpr std::string_view prefix = "plugin:";
  if (!key.starts_with(prefix)) return {};
  const auto bar = key.find('|', prefix.size());
  // For "plugin:fs|write_file" the prefix is 7 long and the bar sits at 9, so 2 characters are
  // taken; without a bar, the whole rest is.
  return key.substr(prefix.size(), bar == std::string::npos ? std::string::npos : bar - prefix.size());
}

}  // namespace

std::vector<const CommandGrant*> PermissionAuthority::matching_grants(const std::string& key,
                                                                      const Invocation& invocation) const {
  return admitting(capability_.allowed, key, invocation);
}

std::optional<std::string> PermissionAuthority::authorize(Invocation& invocation) const {
  const std::string refusal = "Command " + invocation.command + " not allowed by ACL";
  // A denial that admits the caller wins over every grant.
  if (!admitting(capability_.denied, invocation.command, invocation).empty()) return refusal;
  const auto grants = matching_grants(invocation.command, invocation);
  if (grants.empty()) return refusal;

  // Emptied first because append only adds to what is there.
  invocation.command_scopes = {};
  for (const auto* grant : grants) {
    // A grant without a scope id still authorises the command but contributes no entries.
    if (!grant->scope_id) continue;
    auto scope = capability_.command_scopes.find(*grant->scope_id);
    if (scope != capability_.command_scopes.end()) append(invocation.command_scopes, scope->second);
  }
  invocation.global_scopes = {};
  if (auto global = capability_.global_scopes.find(service_of(invocation.command));
      global != capability_.global_scopes.end()) {
    invocation.global_scopes = global->second;
  }
  return std::nullopt;
}

}  // namespace webshell
