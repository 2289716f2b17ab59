// What the library remembers between calls: the line of each UIDL, and which message each listed
// number stands for, also after a delete.
#include <gtest/gtest.h>

#include "account_memory.h"

namespace {

using pop3::AccountMemory;
using pop3::MessageIdentity;

// Wraps a UIDL as the library's own identity type, so the tests can compare whole identities.
MessageIdentity Uid(const char* value) { return {MessageIdentity::Kind::kUid, value}; }

TEST(AccountMemory, AccountsAreSeparateAndHostCaseDoesNotMatter) {
  AccountMemory memory;
  // The key is made with a mixed-case host and looked up with a lower-case one. User and port
  // belong to the key too, so the same mailbox on port 995 starts with nothing remembered.
  memory.RecordCheck(pop3::MakeAccountKey("Mail.Example.ORG", "ann", 110), {Uid("a")}, {{"a", "line a"}});
  EXPECT_EQ(memory.RememberedLines(pop3::MakeAccountKey("mail.example.org", "ann", 110)).at("a"), "line a");
  EXPECT_TRUE(memory.RememberedLines(pop3::MakeAccountKey("mail.example.org", "ann", 995)).empty());
  EXPECT_TRUE(memory.RememberedLines(pop3::MakeAccountKey("mail.example.org", "bob", 110)).empty());
}

TEST(AccountMemory, ForgettingADeletedLineMovesTheLaterOnesUp) {
  AccountMemory memory;
  auto key = pop3::MakeAccountKey("h", "u", 110);
  memory.RecordCheck(key, {Uid("a"), Uid("b"), Uid("c")}, {{"a", "A"}, {"b", "B"}, {"c", "C"}});
  // Taking out entry 2 moves "c" from 3 to 2, and number 3 then stands for nothing. The remembered
  // line of "b" has to go as well.
  memory.ForgetListed(key, 2, Uid("b"));
  MessageIdentity identity;
  ASSERT_TRUE(memory.ListedIdentity(key, 2, identity));
  EXPECT_EQ(identity, Uid("c"));
  EXPECT_FALSE(memory.ListedIdentity(key, 3, identity));
  EXPECT_EQ(memory.RememberedLines(key).count("b"), 0u);
}

TEST(AccountMemory, ForgetIsIgnoredWhenANewerCheckChangedTheList) {
  AccountMemory memory;
  auto key = pop3::MakeAccountKey("h", "u", 110);
  memory.RecordCheck(key, {Uid("x"), Uid("c")}, {});
  memory.ForgetListed(key, 2, Uid("b"));  // the delete was of the old second line
  MessageIdentity identity;
  // Number 2 holds "c", not the "b" named in the call, so the list stays as it is. Going by the
  // number alone would drop "c".
  ASSERT_TRUE(memory.ListedIdentity(key, 2, identity));
  EXPECT_EQ(identity, Uid("c"));
}

TEST(AccountMemory, UnknownNumbersAndUnnamedMessages) {
  AccountMemory memory;
  auto key = pop3::MakeAccountKey("h", "u", 110);
  MessageIdentity identity;
  EXPECT_FALSE(memory.ListedIdentity(key, 1, identity));
  // The default-made identity keeps the place of message 1, so "b" is still found at 2. Numbers
  // start at 1, which makes 0 unknown as well.
  memory.RecordCheck(key, {MessageIdentity{}, Uid("b")}, {});
  EXPECT_FALSE(memory.ListedIdentity(key, 0, identity));
  EXPECT_FALSE(memory.ListedIdentity(key, 1, identity)) << "a duplicate UIDL names no message";
  EXPECT_TRUE(memory.ListedIdentity(key, 2, identity));
}

}  // namespace
