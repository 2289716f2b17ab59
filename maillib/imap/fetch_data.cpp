/*
 * Reads FETCH and LIST responses into plain structs and picks a trash mailbox from the listed
 * ones. Both parsers first reset their output and turn away responses of another kind, then split
 * the data with ParseValues and check the kinds of the values they use. After false the struct may
 * be partly filled, so its content must not be used.
 */
#include "fetch_data.h"

#include "ascii.h"

namespace imap {
namespace {

using mail_message::EqualsIgnoringAsciiCase;

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace

bool ParseFetch(const Response& response, FetchData& data) {
  data = FetchData{};
  if (response.kind != Response::Kind::kUntagged || !response.numbered || response.word != "FETCH") return false;
  std::vector<Value> values;
  if (!ParseValues(response.data, values) || values.size() != 1 || values[0].kind != Value::Kind::kList) return false;
  const std::vector<Value>& items = values[0].items;
  // Items are names and values in turn, as in (UID 7 FLAGS (\Seen)); a name not handled here is
  // skipped with its value. An odd item at the end is never read and makes the final size check
  // fail.
  for (std::size_t i = 0; i + 1 < items.size(); i += 2) {
    const Value& name = items[i];
    const Value& value = items[i + 1];
    if (name.kind != Value::Kind::kAtom) return false;
    if (name.IsAtom("UID")) {
      if (value.kind != Value::Kind::kAtom || !ParseNumber(value.text, data.uid)) return false;
    } else if (name.IsAtom("RFC822.SIZE")) {
      std::uint32_t size = 0;
      // Zero is accepted by its text, apart from ParseNumber, so an empty message still has a
      // size.
      if (value.kind != Value::Kind::kAtom || !(value.text == "0" || ParseNumber(value.text, size))) return false;
      data.hasSize = true;
      data.size = size;
    } else if (name.IsAtom("FLAGS")) {
      if (value.kind != Value::Kind::kList) return false;
      data.hasFlags = true;
      for (const Value& flag : value.items) {
        if (flag.IsAtom("\\Deleted")) data.deleted = true;
        if (flag.IsAtom("\\Seen")) data.seen = true;
      }
    } else if (StartsWithIgnoringCase(name.text, "BODY[") || StartsWithIgnoringCase(name.text, "BINARY[")) {
      // The prefix match above takes any section and range, such as BODY[]<0>.
      if (value.kind != Value::Kind::kString && value.kind != Value::Kind::kNil) return false;
      data.hasBody = true;
      data.body = value.text;
    }
  }
  return items.size() % 2 == 0;
}

bool ParseList(const Response& response, ListedMailbox& mailbox) {
  mailbox = ListedMailbox{};
  if (response.kind != Response::Kind::kUntagged || response.word != "LIST") return false;
  std::vector<Value> values;
  if (!ParseValues(response.data, values) || values.size() < 3) return false;
  if (values[0].kind != Value::Kind::kList ||
      !(values[1].kind == Value::Kind::kString || values[1].kind == Value::Kind::kNil) || !values[2].IsText()) {
    return false;
  }
  for (const Value& attribute : values[0].items) {
    if (attribute.IsAtom("\\Noselect") || attribute.IsAtom("\\NonExistent")) mailbox.selectable = false;
    if (attribute.IsAtom("\\Trash")) mailbox.trash = true;
  }
  mailbox.delimiter = values[1].text;
  mailbox.name = values[2].text;
  return true;
}

// The first pass covers the whole list, so a \Trash mark wins over a name wherever it stands. By
// name, a delimiter of "." makes "INBOX.Trash" match, in upper or lower case. INBOX itself is
// never returned, even when marked.
std::string FindTrash(const std::vector<ListedMailbox>& mailboxes) {
  auto usable = [](const ListedMailbox& m) { return m.selectable && !EqualsIgnoringAsciiCase(m.name, "INBOX"); };
  for (const ListedMailbox& mailbox : mailboxes) {
    if (mailbox.trash && usable(mailbox)) return mailbox.name;
  }
  for (const ListedMailbox& mailbox : mailboxes) {
    if (!usable(mailbox)) continue;
    if (EqualsIgnoringAsciiCase(mailbox.name, "Trash")) return mailbox.name;
    if (!mailbox.delimiter.empty() && EqualsIgnoringAsciiCase(mailbox.name, "INBOX" + mailbox.delimiter + "Trash")) {
      return mailbox.name;
    }
  }
  return std::string();
}

}  // namespace imap
