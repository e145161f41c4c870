// Permissions as data: the grants of host-service commands, resolved once at start, and the check
// every "plugin:" invocation passes before a service sees it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "src/webshell/invocation.hpp"

namespace webshell {

class PermissionCheck {
 public:
  virtual ~PermissionCheck() = default;
  // Authorises `invocation`: std::nullopt when it may run (its scope lists are filled in for the
  // service), otherwise the refusal text.
  virtual std::optional<std::string> authorize(Invocation& invocation) const = 0;
};

// Which pages a grant admits: pages of the application's own front end, or remote pages whose
// address fits `url_pattern` (a glob over the whole address).
struct GrantContext {
  OriginKind kind = OriginKind::Local;
  std::string url_pattern;
};

struct CommandGrant {
  std::optional<uint64_t> scope_id;  // a key of the command scopes
  std::vector<std::string> window_patterns;
  std::vector<std::string> webview_patterns;
  GrantContext context;
};

// The resolved grants, ordered maps keyed by command key ("plugin:fs|write_file") in byte order.
struct ResolvedCapability {
  std::map<std::string, std::vector<CommandGrant>> allowed;
  std::map<std::string, std::vector<CommandGrant>> denied;
  std::map<uint64_t, ScopeLists> command_scopes;
  std::map<std::string, ScopeLists> global_scopes;  // by service name
};

// The check over a ResolvedCapability. The tables are constant after start, so checks need no lock.
class PermissionAuthority : public PermissionCheck {
 public:
  explicit PermissionAuthority(ResolvedCapability capability) : capability_(std::move(capability)) {}

  const ResolvedCapability& capability() const { return capability_; }

  // The grants of `key` that admit the caller, in table order; empty when none does.
  std::vector<const CommandGrant*> matching_grants(const std::string& key, const Invocation& invocation) const;

  // Refuses with "Command <key> not allowed by ACL" unless a grant admits the caller and no denial
  // does; fills the invocation's command scopes (the scopes of its matching grants, joined in grant
  // order) and the global scope of its service.
  std::optional<std::string> authorize(Invocation& invocation) const override;

 private:
  ResolvedCapability capability_;
};

}  // namespace webshell
