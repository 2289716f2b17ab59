// The display lines an account's last check stored, as the menu and the previewer show them. Plain code.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "settings.h"

// A display line passes through a buffer of this size on its way into the menu or the list.
constexpr std::size_t kDisplayLineBufferSize = 1124;

// The account's first `messageCount` lines of `headerList`, each cut to at most 1123 bytes between two
// characters of `codePage` (the lines are text in the system ANSI code page). A count that promises more
// lines than the buffer holds gives the lines that are there (the zeros after the last line are no
// lines), and the buffer's end is never passed.
std::vector<std::string> StoredLines(const MailAccount& account, unsigned codePage);
std::vector<std::string> StoredLines(const MailAccount& account);
// The identity of stored line `index` ("" when the mail library gave none for it).
std::string StoredLineId(const MailAccount& account, std::size_t index);
// The index of the stored line whose message has identity `id`, or -1.
int FindStoredLine(const MailAccount& account, const std::string& id);
// Takes stored line `index` out, with its identity, and lowers messageCount by one: what a successful
// delete leaves, so that the count and the lines agree. Nothing happens for an index past the lines.
void RemoveStoredLine(MailAccount& account, std::size_t index);
// Drops what the account's last check stored (lines, identities, count), as when its server or login
// changed: they stood for another mailbox's messages.
void ForgetStoredLines(MailAccount& account);
// `text` for a menu item: an ampersand is shown as itself, not taken as a mnemonic marker.
std::string MenuItemText(const std::string& text);
// The combo box entry of an account: "name (count)".
std::string AccountEntry(const MailAccount& account);
