/*
 * Covers the editing side of JsonDocument: setting members from text, script or numbers, appending
 * to arrays, setting and removing elements, and replacing the root. Invalid input is dropped and
 * leaves the document as it was, which each case shows by reading the earlier value back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "json/json_document.h"
#include "json/parsed_document.h"

namespace vidlark {
namespace {

TEST(JsonEditing, SetMember) {
  JsonDocument document;
  document.SetMember("a", "x");
  EXPECT_EQ(document.ToJson(), R"({"a":"x"})");
  document.SetMember("e", "", true);
  document.SetMember("l", "[1,2]", true);
  EXPECT_EQ(document.ToJson(), R"({"a":"x","e":{},"l":[1,2]})");
  document.SetMember("a", "it's");  // a quote breaks the literal: nothing changes
  // A raw line break is refused just as the quote is. The escaped pair backslash-n is accepted and
  // reads back as a real newline.
  document.SetMember("a", "line\nbreak");
  EXPECT_EQ(document.GetText("a"), "x");
  document.SetMember("a", "one\\ntwo");
  EXPECT_EQ(document.GetText("a"), "one\ntwo");
  // Setting through a missing parent does nothing, while through an existing object it adds the
  // member there.
  document.SetMember("missing.b", "y");
  EXPECT_FALSE(document.HasValue("missing"));
  document.SetMember("e.b", "y");
  EXPECT_EQ(document.GetMemberJson("e"), R"({"b":"y"})");
  document.SetMemberJson("j", R"({"k":[true]})");
  EXPECT_EQ(document.GetMemberJson("j"), R"({"k":[true]})");
  // SetMemberJson with an empty text stores null rather than removing the member.
  document.SetMemberJson("j", "");
  EXPECT_EQ(document.GetType("j"), kJsonNull);
}

TEST(JsonEditing, SetMemberNumber) {
  JsonDocument document;
  document.SetMemberNumber("half", 0.5);
  // Numbers keep about 13 significant digits, so 1.23456789012345678 is stored as 1.234567890123
  // and 1e300 as 1e+300.
  document.SetMemberNumber("long", 1.23456789012345678);
  document.SetMemberNumber("big", 1e300);
  EXPECT_EQ(document.ToJson(), R"({"half":0.5,"long":1.234567890123,"big":1e+300})");
  // Infinities, NaN and a missing parent are all refused, so "half" still reads 0.5 at the end.
  document.SetMemberNumber("half", std::numeric_limits<double>::infinity());
  document.SetMemberNumber("half", -std::numeric_limits<double>::infinity());
  document.SetMemberNumber("half", std::nan(""));
  document.SetMemberNumber("missing.x", 1);
  EXPECT_EQ(document.GetNumber("half"), 0.5);
}

TEST(JsonEditing, AppendToArray) {
  JsonDocument document = Parsed(R"({"o":{"k":1},"s":"str"})");
  // The first argument is the value and the second the member path. A missing member is created as
  // ["v"], a non-array member such as "o" is replaced by a one-element array, and the next call on
  // "s" appends to the array the previous one made. With true the value is evaluated, so "1" and
  // "2" become numbers.
  document.AppendToArray("v", "missing");
  document.AppendToArray("w", "o");
  document.AppendToArray("1", "s", true);
  document.AppendToArray("2", "s", true);
  document.AppendToArray("nosuch", "t", true);  // the failing value still leaves an empty array
  EXPECT_EQ(document.ToJson(), R"({"o":["w"],"s":[1,2],"missing":["v"],"t":[]})");
  JsonDocument root;
  root.AppendToArray("x");
  EXPECT_EQ(root.ToJson(), R"(["x"])");
}

TEST(JsonEditing, ElementsAndRoot) {
  JsonDocument array = Parsed("[1]");
  // SetElement past the end pads with null: index 2 on [1] gives [1,null,"x"].
  array.SetElement(2, "x");
  EXPECT_EQ(array.ToJson(), R"([1,null,"x"])");
  JsonDocument pair = Parsed("[1,2]");
  pair.RemoveElement(0);
  EXPECT_EQ(pair.ToJson(), "[2]");
  // Removing an index out of range, removing by index on an object, and setting an element on null
  // all leave the value unchanged.
  pair.RemoveElement(5);
  EXPECT_EQ(pair.ToJson(), "[2]");
  JsonDocument object = Parsed(R"({"a":1})");
  object.RemoveElement(0);
  EXPECT_EQ(object.ToJson(), R"({"a":1})");
  JsonDocument null = Parsed("null");
  null.SetElement(0, "x");
  EXPECT_EQ(null.ToJson(), "null");

  JsonDocument root = Parsed(R"({"a":1})");
  // ResetRoot takes only an array or an object. kJsonNumber and kJsonString leave [] as it was,
  // while kJsonNull falls back to {}.
  root.ResetRoot(kJsonArray);
  EXPECT_EQ(root.ToJson(), "[]");
  root.ResetRoot(kJsonNumber);
  root.ResetRoot(kJsonString);
  EXPECT_EQ(root.ToJson(), "[]");
  root.ResetRoot(kJsonNull);
  EXPECT_EQ(root.ToJson(), "{}");
  root.ResetRoot(kJsonArray);
  root.ResetRoot(kJsonObject);
  EXPECT_EQ(root.ToJson(), "{}");

  root.SetRoot("abc");
  EXPECT_EQ(root.ToJson(), R"("abc")");
  // With true, the text "abc" still leaves the string from the call before, whereas "[7]" is read
  // as an array.
  root.SetRoot("abc", true);
  EXPECT_EQ(root.ToJson(), R"("abc")");
  root.SetRoot("[7]", true);
  EXPECT_EQ(root.ToJson(), "[7]");
  root.Clear();
  EXPECT_EQ(root.ToJson(), "{}");
}

}  // namespace
}  // namespace vidlark
