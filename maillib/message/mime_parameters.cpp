/*
 * Reads a MIME header value in stages. ReadParameterList splits the text after the first ';' into
 * names and unquoted values, ParseSectionName takes the RFC 2231 marks off each name, and
 * ParseMimeHeaderValue sorts and joins the sections into one MimeParameter per name. The joined
 * bytes stay undecoded as to charset until TextParameter is called, so a character split across
 * two sections survives, while RawParameter hands out the bytes as they are.
 */
#include "mime_parameters.h"

#include <algorithm>

#include "ascii.h"
#include "charsets.h"
#include "encoded_words.h"

namespace mail_message {

namespace {

// Sections beyond this are dropped: no real file name needs them, and the limit bounds the work.
constexpr unsigned kMaxSection = 999;

struct RawParameterText {
  std::string name;   // lower-cased, as written ("filename*1*")
  std::string value;  // unquoted
};

std::string PercentDecoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both hex digits must be present; otherwise the '%' is kept as an ordinary character. "%2" at
    // the end therefore stays "%2".
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::vector<RawParameterText> ReadParameterList(std::string_view text) {
  std::vector<RawParameterText> list;
  std::size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && (IsAsciiWhitespace(text[pos]) || text[pos] == ';')) ++pos;
    std::size_t nameEnd = pos;
    while (nameEnd < text.size() && text[nameEnd] != '=' && text[nameEnd] != ';') ++nameEnd;
    // A piece without '=' is no parameter. pos moves to its ';' or to the end, and the outer loop
    // goes on from there.
    if (nameEnd >= text.size() || text[nameEnd] != '=') {
      pos = nameEnd;
      continue;
    }
    RawParameterText parameter;
    parameter.name = AsciiLowercase(TrimAsciiWhitespace(text.substr(pos, nameEnd - pos)));
    pos = nameEnd + 1;
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
    if (pos < text.size() && text[pos] == '"') {
      ++pos;
      // A ';' inside quotes belongs to the value. If the closing quote is missing, the value runs
      // to the end of the text.
      while (pos < text.size() && text[pos] != '"') {
        // Steps over the backslash so that the next character is taken literally, even a quote.
        if (text[pos] == '\\' && pos + 1 < text.size()) ++pos;
        parameter.value += text[pos++];
      }
      if (pos < text.size()) ++pos;
      while (pos < text.size() && text[pos] != ';') ++pos;  // junk after the closing quote
    } else {
      // Unquoted values with blanks ("name=my file.pdf") are common enough to take up to the ';'.
      const std::size_t end = std::min(text.find(';', pos), text.size());
      parameter.value = std::string(TrimAsciiWhitespace(text.substr(pos, end - pos)));
      pos = end;
    }
    if (!parameter.name.empty()) list.push_back(std::move(parameter));
  }
  return list;
}

// "filename*2*" gives base "filename", section 2, encoded; "filename*" gives section -1, encoded.
struct SectionName {
  std::string base;
  long section = -1;  // -1: not a continuation
  bool encoded = false;
  bool valid = true;
};

// Traced for "filename*12*": base is "filename", the last '*' sets encoded, and the remaining "12"
// becomes section 12. A name without '*' comes back whole, with section -1 and not encoded.
SectionName ParseSectionName(const std::string& name) {
  SectionName parsed;
  const std::size_t star = name.find('*');
  parsed.base = name.substr(0, star);
  if (star == std::string::npos) return parsed;
  std::string_view rest = std::string_view(name).substr(star + 1);
  if (!rest.empty() && rest.back() == '*') {
    parsed.encoded = true;
    rest.remove_suffix(1);
  } else if (rest.empty()) {
    parsed.encoded = true;  // "name*": one extended value
    return parsed;
  }
  // At most three digits, so section cannot pass 999. A second '*' with no number before it, as in
  // "name**", also ends up here.
  if (rest.empty() || rest.size() > 3) {
    parsed.valid = false;
    return parsed;
  }
  long section = 0;
  for (char c : rest) {
    if (c < '0' || c > '9') {
      parsed.valid = false;
      return parsed;
    }
    section = section * 10 + (c - '0');
  }
  parsed.section = section;
  return parsed;
}

// Splits "charset'language'value" and records the charset.
std::string_view StripCharsetAndLanguage(std::string_view value, std::string& charset) {
  // "utf-8''%E2%82%AC" gives charset "utf-8" and returns "%E2%82%AC". With fewer than two
  // apostrophes the value comes back whole and charset is left alone.
  const std::size_t first = value.find('\'');
  if (first == std::string_view::npos) return value;
  const std::size_t second = value.find('\'', first + 1);
  if (second == std::string_view::npos) return value;
  charset = std::string(value.substr(0, first));
  return value.substr(second + 1);
}

// The pointer leads into the vector and is good only until the vector grows. The comparison is
// exact, which works because the names were lower-cased before.
MimeParameter* FindParameter(std::vector<MimeParameter>& parameters, std::string_view name) {
  for (MimeParameter& parameter : parameters) {
    if (parameter.name == name) return &parameter;
  }
  return nullptr;
}

struct Section {
  long number;
  std::string value;
  bool encoded;
};

}  // namespace

MimeHeaderValue ParseMimeHeaderValue(std::string_view raw) {
  MimeHeaderValue header;
  const std::size_t semicolon = std::min(raw.find(';'), raw.size());
  header.value = AsciiLowercase(TrimAsciiWhitespace(raw.substr(0, semicolon)));
  if (semicolon == raw.size()) return header;

  std::vector<MimeParameter> plain;
  std::vector<std::pair<std::string, std::vector<Section>>> continued;
  for (RawParameterText& text : ReadParameterList(raw.substr(semicolon + 1))) {
    const SectionName name = ParseSectionName(text.name);
    if (!name.valid || name.base.empty()) continue;
    if (name.section < 0 && !name.encoded) {
      // The first plain parameter of a name wins; later ones are dropped.
      if (!FindParameter(plain, name.base)) plain.push_back({name.base, std::move(text.value), {}, false});
      continue;
    }
    if (name.section > static_cast<long>(kMaxSection)) continue;
    auto group = std::find_if(continued.begin(), continued.end(), [&](const auto& g) { return g.first == name.base; });
    if (group == continued.end()) group = continued.insert(continued.end(), {name.base, {}});
    // A single extended value ("filename*") counts as section 0, so it takes the same path as
    // continued ones.
    group->second.push_back({name.section < 0 ? 0 : name.section, std::move(text.value), name.encoded});
  }

  // An RFC 2231 value wins over a plain one of the same name: senders write both for old readers.
  for (auto& [base, sections] : continued) {
    // Sections may arrive in any order. The stable sort keeps those with equal numbers in header
    // order, and gaps in the numbering are simply closed up.
    std::stable_sort(sections.begin(), sections.end(),
                     [](const Section& a, const Section& b) { return a.number < b.number; });
    MimeParameter parameter{base, {}, {}, false};
    for (std::size_t i = 0; i < sections.size(); ++i) {
      std::string_view value = sections[i].value;
      if (sections[i].encoded) {
        // Only the first section after sorting can carry the charset prefix; in later ones an
        // apostrophe is part of the value.
        if (i == 0) value = StripCharsetAndLanguage(value, parameter.charset);
        parameter.bytes += PercentDecoded(value);
        // One encoded section marks the whole value as extended. "filename*0*=utf-8''%E2%82%AC;
        // filename*1=.pdf" joins three decoded bytes and ".pdf", with charset "utf-8".
        parameter.extended = true;
      } else {
        parameter.bytes += value;
      }
    }
    header.parameters.push_back(std::move(parameter));
  }
  for (MimeParameter& parameter : plain) {
    if (!FindParameter(header.parameters, parameter.name)) header.parameters.push_back(std::move(parameter));
  }
  return header;
}

// name must be given in lower case, since it is compared exactly with the lower-cased stored
// names.
std::string RawParameter(const MimeHeaderValue& header, std::string_view name) {
  for (const MimeParameter& parameter : header.parameters) {
    if (parameter.name == name) return parameter.bytes;
  }
  return {};
}

std::string TextParameter(const MimeHeaderValue& header, std::string_view name) {
  for (const MimeParameter& parameter : header.parameters) {
    if (parameter.name != name) continue;
    // Extended values do not go through DecodeHeaderText, so text in them that looks like an
    // encoded word is not decoded a second time.
    if (parameter.extended) return DecodeCharset(parameter.bytes, parameter.charset);
    return DecodeHeaderText(parameter.bytes);
  }
  return {};
}

}  // namespace mail_message
