// The context menu as BuildContextMenu makes it, read back from the real menu handles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "account_with_lines.h"
#include "context_menu.h"
#include "menu_driver.h"

namespace {

using dialog_driver::MenuItem;
using dialog_driver::ReadMenu;

// The count and the lines are given separately, so a case can make them disagree, such as a count
// of 4 with two lines.
MailAccount Account(const char* name, int32_t count, const std::vector<std::string>& lines) {
  MailAccount account = AccountWithLines(count, lines);
  CopyText(account.name, name);
  return account;
}

// A menu as text: "text=id" per item, "-" for the separator, "text>" and its items indented for a submenu.
void Describe(HMENU menu, const std::string& indent, std::vector<std::string>& out) {
  std::vector<MenuItem> items = ReadMenu(menu);
  for (size_t i = 0; i < items.size(); ++i) {
    // The separator is tested first, since it has no command id or text worth printing.
    if (items[i].separator) {
      out.push_back(indent + "-");
    } else if (items[i].submenu) {
      out.push_back(indent + items[i].text + ">");
      // GetSubMenu takes a position, and separators count as positions, so the index into the
      // items of ReadMenu fits as it is.
      Describe(GetSubMenu(menu, static_cast<int>(i)), indent + "  ", out);
    } else {
      out.push_back(indent + items[i].text + "=" + std::to_string(items[i].id));
    }
  }
}

// The texts are copied into the result, so nothing in it depends on the menu handle once this
// returns.
std::vector<std::string> Describe(const std::vector<MailAccount>& accounts) {
  win::UniqueMenu menu = BuildContextMenu(accounts);
  std::vector<std::string> out;
  Describe(menu.get(), "", out);
  return out;
}

// The command ids are written out as numbers, so renumbering a command fails the test. The two
// leading spaces are the indent Describe adds per level.
const std::vector<std::string> kConfigure = {"Configure>",
                                             "  e-mailaccounts...=1",
                                             "  SMTP...=8",
                                             "  docklets behaviour...=3",
                                             "  docklets images...=4",
                                             "  docklets label...=7",
                                             "  blacklist...=9",
                                             "About this docklet...=6"};

// Only the new mail block varies between cases. When it is empty, the separator directly follows
// the previewer item.
std::vector<std::string> Menu(std::vector<std::string> newMail) {
  std::vector<std::string> menu = {"Check for new e-mails now=2", "Show e-mail previewer...=5"};
  menu.insert(menu.end(), newMail.begin(), newMail.end());
  menu.push_back("-");
  menu.insert(menu.end(), kConfigure.begin(), kConfigure.end());
  return menu;
}

// Message ids start at 30 and run on across accounts. With two lines in A, none in B and three in
// C, A gets 30 and 31, B has no submenu, and C goes on with 32 to 34. An account whose count is
// zero or negative, or that has no stored line, takes neither a submenu nor an id.
TEST(ContextMenu, IsBuiltFromTheAccountsAsTheyStand) {
  // Longer than the 1123 characters the last case expects to be kept.
  const std::string longLine(1500, 'x');
  const struct {
    const char* name;
    std::vector<MailAccount> accounts;
    std::vector<std::string> newMail;
  } kCases[] = {
      {"no accounts", {}, {}},
      {"no account with messages", {Account("A", 0, {}), Account("B", -2, {"stale"})}, {}},
      {"A with 2, B with 0, C with 3",
       {Account("A", 2, {"a1", "a2"}), Account("B", 0, {}), Account("C", 3, {"c1", "c2", "c3"})},
       {"New e-mails>", "  A>", "    a1=30", "    a2=31", "  C>", "    c1=32", "    c2=33", "    c3=34"}},
      {"only the first messageCount lines",
       {Account("A", 1, {"first", "second"})},
       {"New e-mails>", "  A>", "    first=30"}},
      {"a count that promises more lines than are stored",
       {Account("A", 4, {"one", "two"})},
       {"New e-mails>", "  A>", "    one=30", "    two=31"}},
      {"a count without any stored line",
       {Account("A", 3, {}), Account("B", 1, {"b"})},
       {"New e-mails>", "  B>", "    b=30"}},
      {"ampersands shown as themselves",
       {Account("R&D", 1, {"Tom & Jerry - Q&A"})},
       {"New e-mails>", "  R&&D>", "    Tom && Jerry - Q&&A=30"}},
      {"a line longer than 1123 characters is cut",
       {Account("A", 1, {longLine})},
       {"New e-mails>", "  A>", "    " + std::string(1123, 'x') + "=30"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Describe(c.accounts), Menu(c.newMail));
  }
}

// GetMenuDefaultItem returns -1 when a menu has no default item. ReadMenu gives one level at a
// time, so the loop looks at the top level items.
TEST(ContextMenu, EveryItemIsAPlainEnabledStringAndNoneIsTheDefault) {
  win::UniqueMenu menu = BuildContextMenu({Account("A", 1, {"a"})});
  EXPECT_EQ(GetMenuDefaultItem(menu.get(), FALSE, 0), static_cast<UINT>(-1));
  for (const MenuItem& item : ReadMenu(menu.get())) {
    if (item.separator) continue;
    EXPECT_TRUE(item.enabled) << item.text;
    EXPECT_FALSE(item.highlighted) << item.text;
  }
}

}  // namespace
