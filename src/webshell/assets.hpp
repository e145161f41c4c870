// The front-end files embedded in the executable: a read-only map from "/path" to brotli bytes,
// unpacked when served.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace webshell {

struct EmbeddedAssets {
  std::map<std::string, std::span<const unsigned char>, std::less<>> files;  // key -> brotli bytes
  std::string script_hash;  // "'sha256-…'" of the script bundle, made by the build
};

// The table generated from the front-end build (see scripts/embed_assets.cpp).
const EmbeddedAssets& embedded_assets();

struct ServedAsset {
  std::string key;   // the entry that answered
  std::string mime;  // Content-Type
  std::string body;  // unpacked bytes
};

// Unpacks brotli bytes; std::nullopt when they are corrupt.
std::optional<std::string> brotli_unpack(std::span<const unsigned char> packed);

std::string mime_type_for(std::string_view path);

// Answers a request path: the entry with that key, else path + ".html", else path + "/index.html",
// else "/index.html". A query or fragment is ignored. std::nullopt only when "/index.html" is missing.
std::optional<ServedAsset> serve_asset(const EmbeddedAssets& table, std::string_view path);

}  // namespace webshell
