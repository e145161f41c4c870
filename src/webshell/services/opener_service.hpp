// The "opener" service: open_url {url, with} opens an address with the desktop's handler for its
// scheme, within the URL scopes; an address no allow entry matches (or that names a program to open
// it with) is refused with "Not allowed to open url <address>". The service also puts a script in
// every page that sends qualifying link clicks to open_url.
#pragma once

#include <memory>
#include <string>

#include "src/webshell/invocation.hpp"
#include "src/webshell/service.hpp"

namespace webshell {

std::unique_ptr<Service> make_opener_service();

// The URL rule: deny entries refuse, then an allow entry ({"url": glob over the whole address, "*"
// matching any run of characters, letter case counting}) admits.
bool url_allowed(const std::string& url, const ScopeLists& command_scopes, const ScopeLists& global_scopes);

// The page script: a primary-button click without Meta or Alt, not already handled, on a link whose
// target is "_blank" or made with Ctrl or Shift, to an http:, https:, mailto: or tel: address, is
// cancelled and the address sent to open_url.
extern const char* const kOpenLinksScript;

}  // namespace webshell
