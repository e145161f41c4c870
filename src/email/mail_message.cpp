/*
 * Turns raw names, addresses, subject, body and attachment into a MailMessage whose header lines
 * are finished and in ASCII. Mailboxes go through parse_mailbox first. build_message then takes
 * them as they are, checks only the recipient list, subject and file name, and formats the
 * headers. Text that plain ASCII cannot carry is cut between characters by split_utf8 and encoded
 * piece by piece. The functions share no state, and a refusal comes back as French text in the
 * string alternative of the variant.
 */
#include "src/email/mail_message.hpp"

#include <glib.h>

#include <cstdio>
#include <string_view>
#include <utility>

#include "src/email/smtp_config.hpp"
#include "src/webshell/invocation.hpp"
#include "src/webshell/path_scope.hpp"

namespace velmora::email {

namespace {

// A lone CR or a lone LF is enough, since either could end a header line early and let the rest of
// the field pass for a new header.
bool has_line_break(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// Tabs, control characters, DEL and each byte of a multi-byte UTF-8 character fail the test. Empty
// text passes.
bool is_plain_ascii(std::string_view text) {
  for (const unsigned char c : text) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

// The GLib test ignores the locale, so bytes above 0x7F are refused under any language setting.
bool is_atext(unsigned char c) {
  return g_ascii_isalnum(c) ||
         std::string_view("!#$%&'*+-/=?^_`{|}~").find(static_cast<char>(c)) != std::string_view::npos;
}

// A dot-atom: atext runs separated by single full stops.
bool is_dot_atom(std::string_view text) {
  if (text.empty() || text.front() == '.' || text.back() == '.') return false;
  char previous = 0;
  for (const char c : text) {
    // A full stop is refused only right after another one, and any other character must be atext:
    // "a.b" passes, "a..b" stops at its second full stop.
    if (c == '.' ? previous == '.' : !is_atext(static_cast<unsigned char>(c))) return false;
    previous = c;
  }
  return true;
}

// Checks the brackets and the characters between them, not that they spell an IP address. The
// minimum of three characters rules out "[]".
bool is_domain_literal(std::string_view text) {
  if (text.size() < 3 || text.front() != '[' || text.back() != ']') return false;
  for (const unsigned char c : text.substr(1, text.size() - 2)) {
    if (c < 0x21 || c > 0x7E || c == '[' || c == ']' || c == '\\') return false;
  }
  return true;
}

// local-part "@" domain, ASCII only: no blank, control character or line break can pass.
bool is_valid_address(std::string_view address) {
  // Splitting at the last "@" leaves any earlier one in the local part, where it is not atext:
  // "a@b@c" gives the local part "a@b" and is refused.
  const size_t at = address.rfind('@');
  if (at == std::string_view::npos) return false;
  const std::string_view local = address.substr(0, at);
  const std::string_view domain = address.substr(at + 1);
  return is_dot_atom(local) && (is_dot_atom(domain) || is_domain_literal(domain));
}

// Cuts UTF-8 text into pieces of at most `max_bytes`, never inside a character.
std::vector<std::string_view> split_utf8(std::string_view text, size_t max_bytes) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = start;
    while (end < text.size()) {
      const char* next = g_utf8_find_next_char(text.data() + end, text.data() + text.size());
      const size_t next_end = next ? static_cast<size_t>(next - text.data()) : text.size();
      // The limit applies only once the piece holds a character, so a piece is never empty and the
      // outer loop moves on even if one character is longer than max_bytes. With a limit of 45 and
      // two-byte characters, a piece stops at 44 bytes because the next character would reach 46.
      if (next_end - start > max_bytes && end > start) break;
      end = next_end;
    }
    pieces.push_back(text.substr(start, end - start));
    start = end;
  }
  return pieces;
}

// Encoded words of at most 75 characters (45 bytes give 60 base64 characters), joined by folding
// white space.
std::string encoded_words(const std::string& text) {
  std::string out;
  for (const auto piece : split_utf8(text, 45)) {
    // The markers add 12 characters to the 60 of base64, so a word has at most 72. Mail readers
    // drop the white space between neighbouring encoded words, so the pieces join up again without
    // a gap.
    if (!out.empty()) out += "\r\n ";
    out += "=?UTF-8?B?" + webshell::base64_encode(std::string(piece)) + "?=";
  }
  return out;
}

std::string quoted_string(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    // Without the backslash, a quote inside the text would close the string early: A "B" becomes
    // "A \"B\"".
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string format_mailbox(const Mailbox& mailbox) {
  if (mailbox.name.empty()) return mailbox.address;
  // An ASCII name is quoted even when it is simple, so a comma or angle bracket in it cannot be
  // read as address syntax. Encoded words stay outside quotes, because readers do not decode them
  // inside a quoted string.
  const std::string name = is_plain_ascii(mailbox.name) ? quoted_string(mailbox.name) : encoded_words(mailbox.name);
  return name + " <" + mailbox.address + ">";
}

std::string address_list_header(const char* name, const std::vector<Mailbox>& mailboxes) {
  std::string out = std::string(name) + ": ";
  for (size_t i = 0; i < mailboxes.size(); ++i) {
    // One mailbox per line keeps the lines short however many recipients there are. The leading
    // space marks the line as a continuation of the same header.
    if (i > 0) out += ",\r\n ";
    out += format_mailbox(mailboxes[i]);
  }
  return out;
}

std::string date_header() {
  // Fixed English names, because mail dates must not follow the user's locale. GLib numbers
  // weekdays from Monday = 1 and months from 1, hence the "- 1" on both indexes.
  static constexpr const char* kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  GDateTime* now = g_date_time_new_now_local();
  const long offset_minutes = static_cast<long>(g_date_time_get_utc_offset(now) / G_TIME_SPAN_MINUTE);
  // The sign is printed separately, so the division and the remainder work on a positive number:
  // an offset of -210 minutes gives 210, then 3 and 30, printed as "-0330".
  const long magnitude = offset_minutes < 0 ? -offset_minutes : offset_minutes;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "Date: %s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld",
                kDays[g_date_time_get_day_of_week(now) - 1], g_date_time_get_day_of_month(now),
                kMonths[g_date_time_get_month(now) - 1], g_date_time_get_year(now), g_date_time_get_hour(now),
                g_date_time_get_minute(now), g_date_time_get_second(now), offset_minutes < 0 ? '-' : '+',
                magnitude / 60, magnitude % 60);
  g_date_time_unref(now);
  return buffer;
}

std::string message_id_header(const std::string& sender) {
  gchar* uuid = g_uuid_string_random();
  // The part after the "@" is the sender's domain.
  std::string out = "Message-ID: <" + std::string(uuid) + "@" + sender.substr(sender.rfind('@') + 1) + ">";
  g_free(uuid);
  return out;
}

std::string percent_encode(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : bytes) {
    // The characters kept are those an extended parameter value may carry bare. Quote marks,
    // asterisks and percent signs have a meaning there and are escaped like the rest: a space
    // becomes %20, and "é" becomes %C3%A9.
    if (g_ascii_isalnum(c) || std::string_view("!#$&+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

}  // namespace

std::variant<Mailbox, std::string> parse_mailbox(const std::string& name, const std::string& address) {
  const std::string trimmed = trim_unicode(address);
  const std::string display = trim_unicode(name);
  // The display name is tested after trimming, so a line break at its end is simply dropped while
  // one in the middle refuses the mailbox.
  if (!is_valid_address(trimmed) || has_line_break(display)) return "Adresse email invalide: " + trimmed;
  return Mailbox{display, trimmed};
}

// ASCII text containing "=?" is encoded too, because a mail reader could otherwise take it for an
// encoded word and show something else than was typed.
std::string encode_header_text(const std::string& text) {
  // Plain ASCII stays readable unless it would make an over-long line.
  if (is_plain_ascii(text) && text.size() <= 900 && text.find("=?") == std::string::npos) return text;
  return encoded_words(text);
}

std::string encode_filename_parameter(const std::string& filename) {
  if (is_plain_ascii(filename) && filename.size() <= 200) return "filename=" + quoted_string(filename);
  // RFC 2231 extended value, in numbered sections cut between characters so each line stays short.
  std::vector<std::string> sections;
  // Percent-encoding can triple the size, so 40 bytes give at most 120 characters. Cutting happens
  // before encoding, which keeps a "%XX" group from being split. An empty name has already left
  // through the ASCII branch, so there is at least one section.
  for (const auto piece : split_utf8(filename, 40)) sections.push_back(percent_encode(piece));
  if (sections.size() == 1) return "filename*=UTF-8''" + sections[0];
  std::string out;
  for (size_t i = 0; i < sections.size(); ++i) {
    if (i > 0) out += ";\r\n ";
    // Only section 0 names the character set. The "*" after each number says that the section is
    // percent-encoded.
    out += "filename*" + std::to_string(i) + "*=" + (i == 0 ? "UTF-8''" : "") + sections[i];
  }
  return out;
}

std::variant<MailMessage, std::string> build_message(MessageParts parts) {
  if (parts.to.empty()) return std::string("Message invalide: aucune adresse de destination");
  if (has_line_break(parts.subject)) return std::string("Message invalide: l'objet contient un saut de ligne");
  // The encoded words are labelled UTF-8, so bytes that are not valid UTF-8 must be stopped before
  // any header is built.
  if (!g_utf8_validate(parts.subject.data(), static_cast<gssize>(parts.subject.size()), nullptr)) {
    return std::string("Message invalide: l'objet n'est pas un texte UTF-8 valide");
  }
  if (parts.attachment) {
    const std::string& filename = parts.attachment->filename;
    if (filename.empty()) return std::string("Message invalide: la pièce jointe n'a pas de nom de fichier");
    if (webshell::first_control_character(filename)) {
      return std::string("Message invalide: le nom de la pièce jointe contient un caractère de contrôle");
    }
    if (!g_utf8_validate(filename.data(), static_cast<gssize>(filename.size()), nullptr)) {
      return std::string("Message invalide: le nom de la pièce jointe n'est pas un texte UTF-8 valide");
    }
  }

  MailMessage message;
  message.sender = parts.from.address;
  // The envelope list keeps the order To then Cc and does not remove duplicates: an address
  // present in both appears twice.
  for (const auto* list : {&parts.to, &parts.cc}) {
    for (const auto& mailbox : *list) message.recipients.push_back(mailbox.address);
  }
  message.headers.push_back(date_header());
  message.headers.push_back(message_id_header(parts.from.address));
  message.headers.push_back("From: " + format_mailbox(parts.from));
  message.headers.push_back(address_list_header("To", parts.to));
  if (!parts.cc.empty()) message.headers.push_back(address_list_header("Cc", parts.cc));
  message.headers.push_back("Subject: " + encode_header_text(parts.subject));
  message.text = std::move(parts.text);
  if (parts.attachment) {
    // The disposition is built before the attachment is moved out on the next line, while its file
    // name can still be read.
    message.attachment_disposition = "attachment; " + encode_filename_parameter(parts.attachment->filename);
    message.attachment = std::move(parts.attachment);
  }
  return message;
}

}  // namespace velmora::email
