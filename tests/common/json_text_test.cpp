// The shared JSON reader at the edges of its nesting: a limit counts every object and array from the
// outer object in, whichever way they alternate, and a text skipped to any depth is read without
// recursion. (What it makes of each kind of value is tested with its users: tests/signin, tests/maillib/sasl.)
#include <gtest/gtest.h>

#include <string>

#include "json_text.h"

namespace {

using json_text::Object;

// `depth` containers, the outer object counted, objects and arrays in turn: {"k":[{"k":[]}]}
std::string Nested(std::size_t depth) {
  std::string open;
  std::string close;
  for (std::size_t level = 1; level <= depth; ++level) {
    const bool object = level % 2 == 1;
    open += object ? "{" : "[";
    if (object && level < depth) open += "\"k\":";
    close += object ? '}' : ']';
  }
  return open + std::string(close.rbegin(), close.rend());
}

TEST(JsonText, TheDepthLimitCountsEveryContainer) {
  for (std::size_t depth : {1u, 2u, 3u, 4u, 31u, 32u}) {
    EXPECT_TRUE(Object::Parse(Nested(depth))) << Nested(depth);
  }
  for (std::size_t depth : {33u, 34u}) EXPECT_FALSE(Object::Parse(Nested(depth))) << Nested(depth);
  EXPECT_TRUE(Object::Parse(Nested(33), 33));
  EXPECT_FALSE(Object::Parse(Nested(3), 2));
  EXPECT_FALSE(Object::Parse("{}", 0));
}

TEST(JsonText, AnyDepthIsSkippedWithoutRecursion) {
  const std::size_t depth = 200000;
  const std::string deep = Nested(depth);
  const auto object = Object::Parse(deep.substr(0, deep.size() - 1) + ",\"status\":\"401\"}", Object::kAnyDepth);
  ASSERT_TRUE(object);
  EXPECT_EQ(object->String("status"), "401");
  // Broken deep inside, or left open: refused all the same.
  std::string broken = deep;
  broken[broken.size() / 2] = ',';
  EXPECT_FALSE(Object::Parse(broken, Object::kAnyDepth));
  EXPECT_FALSE(Object::Parse("{\"a\":" + std::string(depth, '['), Object::kAnyDepth));
}

}  // namespace
