/*
 * Turns a request path into an unpacked front-end file. serve_asset builds a list of candidate
 * keys, takes the first that is in the table and unpacks, and derives the content type from the
 * key that matched, so a page reached as "/docs" is still sent as HTML.
 */
#include "src/webshell/assets.hpp"

#include <brotli/decode.h>

#include <array>

namespace webshell {

// Decodes in 64 KiB rounds until the decoder stops asking for room. Truncated or empty input ends
// with a request for more input, which counts as corrupt.
std::optional<std::string> brotli_unpack(std::span<const unsigned char> packed) {
  auto* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!state) return std::nullopt;
  std::string out;
  std::array<uint8_t, 65536> buffer{};
  size_t available_in = packed.size();
  const uint8_t* next_in = packed.data();
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    size_t available_out = buffer.size();
    uint8_t* next_out = buffer.data();
    result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out, &next_out, nullptr);
    // What is left of available_out was not written: 65,000 free of 65,536 adds 536 bytes.
    out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - available_out);
  }
  BrotliDecoderDestroyInstance(state);
  if (result != BROTLI_DECODER_RESULT_SUCCESS) return std::nullopt;
  return out;
}

std::string mime_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 13> types{{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".png", "image/png"},
      {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".txt", "text/plain; charset=utf-8"},
  }};
  for (const auto& [ext, type] : types) {
    // Case matters: "A.PNG" falls through to the generic type.
    if (path.size() >= ext.size() && path.substr(path.size() - ext.size()) == ext) return std::string(type);
  }
  return "application/octet-stream";
}

std::optional<ServedAsset> serve_asset(const EmbeddedAssets& table, std::string_view path) {
  if (auto cut = path.find_first_of("?#"); cut != std::string_view::npos) path = path.substr(0, cut);
  std::string base(path);
  if (base.empty() || base[0] != '/') base.insert(base.begin(), '/');
  // "/docs/?a=1" leads to "/docs/", "/docs.html", "/docs/index.html", "/index.html". A lone "/"
  // keeps its slash here and loses it below, so the key is not "//index.html".
  const std::string trimmed = base.size() > 1 && base.back() == '/' ? base.substr(0, base.size() - 1) : base;
  const std::string candidates[] = {base, trimmed + ".html", (trimmed == "/" ? "" : trimmed) + "/index.html",
                                    "/index.html"};
  for (const auto& key : candidates) {
    auto it = table.files.find(key);
    if (it == table.files.end()) continue;
    auto body = brotli_unpack(it->second);
    // A corrupt entry is passed over like an absent one.
    if (!body) continue;
    return ServedAsset{key, mime_type_for(key), std::move(*body)};
  }
  return std::nullopt;
}

}  // namespace webshell
