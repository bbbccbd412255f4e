/*
 * Checks JsonDocument from the outside. The wrapper parses text into a value that a script engine
 * holds under the root name "da", and reads members by dotted paths with bracketed indexes. It
 * also counts, lists keys, reports types, and carves members out into documents of their own. The
 * cases pin the edge answers: a failed parse leaves "null", a missing engine turns every read into
 * an empty or zero answer, and copies share one value until one of them parses again. Other cases
 * require that network text is only read as strict JSON and never run, that runaway script ends
 * within ScriptEngine::kTimeLimit, and that documents on one thread create at most one engine.
 */
#include "json/json_document.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <thread>

#include "json/parsed_document.h"
#include "util/code_page.h"

namespace vidlark {
namespace {

using Keys = std::vector<Text>;

// A fresh document already holds {} under "da", so its count is 0, unlike the -2 that an empty
// parse leaves further down.
TEST(JsonDocument, NewDocumentHoldsAnEmptyObject) {
  JsonDocument document;
  EXPECT_EQ(document.RootName(), "da");
  EXPECT_EQ(document.ToJson(), "{}");
  EXPECT_EQ(document.GetCount(), 0);
}

TEST(JsonDocument, ParseResults) {
  struct Case {
    const char* text;
    bool result;
    const char* json;
  };
  // Each case first parses {"old":1}, so the json column shows that a second Parse replaces the
  // whole value even when it fails. An empty text leaves "", a broken object leaves "null", and
  // the literal null is stored yet reported as a failure. A quoted string is read again as JSON,
  // so "12" succeeds as the number 12 while "plainword" fails.
  const Case cases[] = {
      {"", false, ""},
      {"null", false, "null"},
      {"0", true, "0"},
      {"false", true, "false"},
      {"{\"a\":", false, "null"},
      {"\"plainword\"", false, "null"},
      {"\"12\"", true, "12"},
      {"[1,{\"b\":true}]", true, "[1,{\"b\":true}]"},
      {"{\"a\":1}", true, "{\"a\":1}"},
  };
  for (const Case& c : cases) {
    JsonDocument document;
    document.Parse("{\"old\":1}");
    EXPECT_EQ(document.Parse(c.text), c.result) << c.text;
    EXPECT_EQ(document.ToJson(), c.json) << c.text;  // nothing of the former value survives
  }
  // An empty parse leaves a document whose count is -2, the same answer that CountsAndKeys gets
  // for a missing member.
  JsonDocument empty = Parsed("");
  EXPECT_EQ(empty.GetCount(), -2);
}

TEST(JsonDocument, NetworkTextMustBeStrictJson) {
  // What the engine's JSON.parse also takes, and JSON does not.
  for (const char* lenient : {"1.", "-2.", ".123", "-.123", ".2e-3", "0.e1", "2.e3", "2.e+3", "2.e-3", "{\"n\":1.}",
                              "[.5]", "\"a\tb\"", "{\"a\":1,}", "01", "+1", "NaN"}) {
    JsonDocument document;
    // Each lenient form must both fail and reset the document to "null", so a rejected text never
    // leaves a half-read value behind.
    EXPECT_FALSE(document.Parse(lenient)) << lenient;
    EXPECT_EQ(document.ToJson(), "null") << lenient;
  }
  // Numbers as JSON writes them, alone, in arrays and as members; white space around.
  const std::pair<const char*, const char*> valid[] = {
      {"0", "0"},         {"-0", "0"},     {"1.5", "1.5"}, {"-2.25", "-2.25"},   {"1e3", "1000"},
      {"2E-3", "0.002"},  {"0.5e+1", "5"}, {" 7 ", "7"},   {"[1.0,2]", "[1,2]"}, {"{\"n\":12.5e1}", "{\"n\":125}"},
      {"\"1.5\"", "1.5"},
  };
  // Accepted numbers print back in their shortest form: 1e3 becomes 1000, -0 becomes 0, [1.0,2]
  // becomes [1,2], and 12.5e1 inside an object becomes 125.
  for (const auto& [text, json] : valid) {
    JsonDocument document;
    EXPECT_TRUE(document.Parse(text)) << text;
    EXPECT_EQ(document.ToJson(), json) << text;
  }
  // A string member carried into a document of its own is read strictly too.
  EXPECT_EQ(Parsed("{\"a\":\"2.\"}").GetDocument("a").ToJson(), "null");
  EXPECT_EQ(Parsed("{\"a\":\"2.5\"}").GetDocument("a").ToJson(), "2.5");
}

TEST(JsonDocument, ReadsAListPage) {
  // A list page in the expected shape. max_time is a 13-digit number that GetText returns as its
  // full digits and GetNumber as the exact double. Passing true to GetText returns the member as
  // JSON, with its quotes.
  JsonDocument page = Parsed(
      R"({"status_code":0,"extra":{"has_more":true,"max_time":1504681200000},)"
      R"("data":{"items":[{"id":"66","video":{"url_list":["https://a/b?x=1&line=0","c"]}},{"id":7}],"prompts":"msg"}})");
  EXPECT_EQ(page.GetText("extra.max_time"), "1504681200000");
  EXPECT_EQ(page.GetText("data.prompts"), "msg");
  EXPECT_EQ(page.GetDocument("status_code").ToJson(), "0");
  EXPECT_EQ(page.GetDocument("extra").GetDocument("has_more").ToJson(), "true");
  JsonDocument items = page.GetDocument("data").GetDocument("items");
  EXPECT_EQ(items.GetCount(), 2);
  JsonDocument item = items.GetElementDocument(0);
  EXPECT_EQ(item.GetText("id"), "66");
  // A path may mix dots and bracketed indexes, and the URL's ? and & come back untouched.
  EXPECT_EQ(item.GetText("video.url_list[0]"), "https://a/b?x=1&line=0");
  EXPECT_EQ(item.GetText("video.url_list[0]", true), "\"https://a/b?x=1&line=0\"");
  EXPECT_EQ(items.GetElementDocument(1).GetText("id"), "7");
  EXPECT_EQ(page.GetNumber("extra.max_time"), 1504681200000.0);
  EXPECT_EQ(page.GetMemberJson("extra"), R"({"has_more":true,"max_time":1504681200000})");
  // Strings that read as JSON text once more: "0" and "false" count like the literals.
  EXPECT_EQ(Parsed(R"({"s":"0"})").GetDocument("s").ToJson(), "0");
  EXPECT_EQ(Parsed(R"({"s":"false"})").GetDocument("s").ToJson(), "false");
}

TEST(JsonDocument, ArraysByIndex) {
  // Indexes out of range, 2 on a two-element array or -1, give "" rather than failing.
  // GetElementText with a member path and true returns that element as JSON text.
  JsonDocument array = Parsed("[5,6]");
  EXPECT_EQ(array.GetText("[0]"), "5");
  EXPECT_EQ(array.GetCount(), 2);
  EXPECT_EQ(array.GetElementText(1), "6");
  EXPECT_EQ(array.GetElementText(2), "");
  EXPECT_EQ(array.GetElementText(-1), "");
  EXPECT_EQ(array.GetType(), kJsonArray);
  JsonDocument nested = Parsed(R"({"a":[{"x":"y"}]})");
  EXPECT_EQ(nested.GetElementText(0, "a", true), R"({"x":"y"})");
  EXPECT_EQ(nested.GetText("a[0].x"), "y");
}

TEST(JsonDocument, CountsAndKeys) {
  // Counts tell absence apart by depth. A missing or null member counts -2, but a path through a
  // missing member counts 0, the same as an empty object.
  JsonDocument document = Parsed(R"({"two":{"a":1,"b":2},"none":{},"list":[10,20],"n":null})");
  EXPECT_EQ(document.GetCount("two"), 2);
  EXPECT_EQ(document.GetCount("none"), 0);
  EXPECT_EQ(document.GetCount("missing"), -2);
  EXPECT_EQ(document.GetCount("missing.deeper"), 0);
  EXPECT_EQ(document.GetCount("n"), -2);

  // The vector starts with a stale entry to show that GetKeys empties it before filling. Array
  // keys come back as the index strings "0" and "1".
  Keys keys{"stale"};
  EXPECT_EQ(document.GetKeys(keys, "two"), 2);
  EXPECT_EQ(keys, (Keys{"a", "b"}));
  EXPECT_EQ(document.GetKeys(keys, "list"), 2);
  EXPECT_EQ(keys, (Keys{"0", "1"}));
  EXPECT_EQ(document.GetKeys(keys, "none"), 0);
  EXPECT_TRUE(keys.empty());
  EXPECT_EQ(document.GetKeys(keys, "missing.deeper"), 0);

  // These cases pin the key list as it is produced. With a member named xtoJSONString the list is
  // the single entry "xb", and the one key "p,q" yields the two entries "p" and "q".
  JsonDocument odd = Parsed(R"({"xtoJSONString":1,"b":2})");
  EXPECT_EQ(odd.GetKeys(keys), 1);
  EXPECT_EQ(keys, (Keys{"xb"}));
  JsonDocument comma = Parsed(R"({"p,q":1})");
  EXPECT_EQ(comma.GetKeys(keys), 2);
  EXPECT_EQ(keys, (Keys{"p", "q"}));
}

TEST(JsonDocument, TypesAndPresence) {
  JsonDocument document = Parsed(R"({"n":null,"t":true,"f":false,"z":0,"num":1.5,"s":"x","o":{},"a":[]})");
  struct Case {
    const char* path;
    std::int32_t type;
    bool present;
  };
  // Null and missing members both type as kJsonNull and count as absent. Booleans fall under
  // kJsonOther, a zero number is present, and a path through a missing member is kJsonOther rather
  // than null.
  const Case cases[] = {
      {"n", kJsonNull, false},    {"missing", kJsonNull, false}, {"missing.x", kJsonOther, false},
      {"t", kJsonOther, true},    {"f", kJsonOther, true},       {"z", kJsonNumber, true},
      {"num", kJsonNumber, true}, {"s", kJsonString, true},      {"o", kJsonObject, true},
      {"a", kJsonArray, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(document.GetType(c.path), c.type) << c.path;
    EXPECT_EQ(document.HasValue(c.path), c.present) << c.path;
  }
  EXPECT_EQ(document.GetType(), kJsonObject);
}

TEST(JsonDocument, DocumentsOfMembers) {
  // A missing member or a path through one yields an empty text, not "null". A string member's
  // content is parsed again, so "word" gives "null" and "12" gives 12.
  JsonDocument document = Parsed(R"({"f":false,"s":"word","twelve":"12","o":{"k":[1]}})");
  EXPECT_EQ(document.GetDocument("f").ToJson(), "false");
  EXPECT_EQ(document.GetDocument("missing").ToJson(), "");
  EXPECT_EQ(document.GetDocument("missing.x").ToJson(), "");
  EXPECT_EQ(document.GetDocument("s").ToJson(), "null");  // the string's content is read again, as JSON
  EXPECT_EQ(document.GetDocument("twelve").ToJson(), "12");
  JsonDocument inner = document.GetDocument("o");
  inner.SetMemberNumber("k", 5);
  EXPECT_EQ(document.GetMemberJson("o"), R"({"k":[1]})");  // independent of its source
  EXPECT_EQ(inner.ToJson(), R"({"k":5})");

  // Editing a document taken from an array element leaves the array's text as it was.
  JsonDocument list = Parsed(R"([{"id":1},{"id":2}])");
  JsonDocument first = list.GetElementDocument(0);
  EXPECT_EQ(first.GetText("id"), "1");
  first.SetMember("id", "changed");
  EXPECT_EQ(list.ToJson(), R"([{"id":1},{"id":2}])");
}

TEST(JsonDocument, CopiesShareTheEngineUntilParsed) {
  // Copy construction and assignment share the value: an edit or a Clear through one shows in the
  // other. A Parse on the copy gives it a value of its own, and from then on the two diverge.
  JsonDocument original = Parsed(R"({"a":1})");
  JsonDocument copy = original;
  copy.SetMemberNumber("b", 2);
  EXPECT_EQ(original.ToJson(), R"({"a":1,"b":2})");
  copy.Parse("[3]");
  EXPECT_EQ(original.ToJson(), R"({"a":1,"b":2})");
  EXPECT_EQ(copy.ToJson(), "[3]");
  JsonDocument assigned;
  assigned = original;
  assigned.Clear();
  EXPECT_EQ(original.ToJson(), "{}");
}

TEST(JsonDocument, CarriesChineseText) {
  // Text goes in and out through Local. The second key reads back unchanged at index 1, so keys
  // keep the order in which they appear.
  JsonDocument document = Parsed(Local(R"({"desc":"无视频描述","视频":1})"));
  EXPECT_EQ(document.GetText("desc"), Local("无视频描述"));
  Keys keys;
  EXPECT_EQ(document.GetKeys(keys), 2);
  EXPECT_EQ(keys[1], Local("视频"));
}

TEST(JsonDocument, HostileTextIsStopped) {
  JsonDocument document;
  auto started = std::chrono::steady_clock::now();
  // An endless function given as parse input must fail within kTimeLimit plus two seconds, leave
  // "null", and leave the document able to parse again.
  EXPECT_FALSE(document.Parse("(function(){while(true){}})()"));
  EXPECT_LT(std::chrono::steady_clock::now() - started, ScriptEngine::kTimeLimit + std::chrono::seconds(2));
  EXPECT_EQ(document.ToJson(), "null");
  EXPECT_TRUE(document.Parse(R"({"still":"works"})"));
  EXPECT_EQ(document.GetText("still"), "works");
}

TEST(JsonDocument, WithoutAnEngineEverythingIsEmpty) {
  // The failure switch is turned off again before the test ends so that later documents get
  // engines. While it is on, every read gives its empty answer: "", 0, false, -free count 0, an
  // emptied key list and kJsonOther.
  ScriptEngine::SetCreationFailsForTesting(true);
  JsonDocument document;
  EXPECT_FALSE(document.HasEngine());
  EXPECT_FALSE(document.Parse(R"({"a":1})"));
  EXPECT_EQ(document.ToJson(), "");
  EXPECT_EQ(document.GetText("a"), "");
  EXPECT_EQ(document.GetNumber("a"), 0);
  EXPECT_FALSE(document.HasValue("a"));
  EXPECT_EQ(document.GetCount(), 0);
  Keys keys{"x"};
  EXPECT_EQ(document.GetKeys(keys), 0);
  EXPECT_TRUE(keys.empty());
  EXPECT_EQ(document.GetType(), kJsonOther);
  EXPECT_FALSE(document.GetDocument("a").HasEngine());
  EXPECT_EQ(document.GetElementDocument(0).ToJson(), "");
  document.SetMember("a", "b");
  EXPECT_EQ(document.ToJson(), "");
  ScriptEngine::SetCreationFailsForTesting(false);
  // A document that once had an engine keeps it when creating a new one fails.
  JsonDocument kept = Parsed("[1]");
  ScriptEngine::SetCreationFailsForTesting(true);
  kept.CreateEngine();
  EXPECT_EQ(kept.ToJson(), "[1]");
  EXPECT_FALSE(kept.Parse("[2]"));  // parsing releases the engine first
  EXPECT_FALSE(kept.HasEngine());
  ScriptEngine::SetCreationFailsForTesting(false);
}

// Returns the process's peak resident size. On Linux ru_maxrss is in kibibytes, and being a peak
// it never falls, so a difference between two calls measures growth.
long PeakResidentKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST(JsonDocument, NetworkTextIsDataNeverScript) {
  struct Case {
    const char* text;
    const char* json;
  };
  // Script-shaped input must not run. A function call as a member, an assignment to da, and
  // arithmetic or a quoted word inside a string all end as "null". A string that holds JSON text,
  // such as {"k":[1]}, is parsed as that JSON.
  const Case cases[] = {
      {R"({"a":(function(){return 1})()})", "null"},
      {"\"1+1\"", "null"},  // a string's content is read as JSON too, not run
      {"\"'0'\"", "null"},
      {"\"0\"", "0"},
      {"\"false\"", "false"},
      {R"("{\"k\":[1]}")", R"({"k":[1]})"},
      {"this.da = 5", "null"},
  };
  for (const Case& c : cases) {
    JsonDocument document;
    document.Parse(c.text);
    EXPECT_EQ(document.ToJson(), c.json) << c.text;
  }
  // A small page that, run as script, would build a string of 256 Mi characters.
  long before = PeakResidentKiB();
  JsonDocument page;
  // Peak memory may grow by less than 64 * 1024 KiB, that is 64 MiB, which is far below what
  // building that string would need. The check therefore holds only if the text is refused without
  // being evaluated.
  EXPECT_FALSE(
      page.Parse(R"({"status_code":0,"extra":{"has_more":false,"max_time":"x".repeat(1<<28)},"data":{"items":[]}})"));
  EXPECT_EQ(page.GetText("extra.max_time"), "");
  EXPECT_LT(PeakResidentKiB() - before, 64 * 1024) << "peak memory grew by KiB";
}

TEST(JsonDocument, DocumentsOfAThreadShareOneEngine) {
  std::uint64_t before = 0;
  std::uint64_t after = 0;
  // Fifty rounds of GetDocument and GetElementDocument on one worker thread may raise
  // ScriptEngine::CreatedCount by at most one. Documents derived on that thread therefore reuse
  // its engine rather than each creating one.
  std::thread worker([&] {
    before = ScriptEngine::CreatedCount();
    JsonDocument page;
    page.Parse(R"({"data":{"items":[{"id":"1"},{"id":"2"}]},"extra":{"has_more":false}})");
    for (int round = 0; round < 50; ++round) {
      JsonDocument items = page.GetDocument("data").GetDocument("items");
      EXPECT_EQ(items.GetElementDocument(1).GetText("id"), "2");
    }
    after = ScriptEngine::CreatedCount();
  });
  worker.join();
  EXPECT_LE(after - before, 1u);
}

TEST(JsonDocument, ReturnedDocumentsAreIndependentAndOutliveTheirSource) {
  JsonDocument member;
  {
    JsonDocument source;
    source.Parse(R"({"o":{"k":1},"n":2})");
    // member is assigned inside the block so that it outlives source. After source and its copy
    // are destroyed, it must still hold its own edited value {"k":5}.
    member = source.GetDocument("o");
    member.SetMemberNumber("k", 5);
    EXPECT_EQ(source.ToJson(), R"({"o":{"k":1},"n":2})") << "editing the returned one leaves the source";
    JsonDocument copy = source;
    copy.SetMemberNumber("n", 3);
    EXPECT_EQ(source.GetText("n"), "3") << "a copy shares the value until parsed";
    copy.Parse("[7]");
    EXPECT_EQ(source.GetText("n"), "3");
    EXPECT_EQ(copy.ToJson(), "[7]");
  }
  EXPECT_EQ(member.ToJson(), R"({"k":5})") << "the source is gone, the returned document is not";
}

TEST(JsonDocument, ARunawayEditIsStoppedAndTheEngineWorksOn) {
  JsonDocument neighbour;
  neighbour.Parse(R"({"a":1})");
  JsonDocument document;
  auto started = std::chrono::steady_clock::now();
  // With true the value is taken as script, so an endless one must be cut off near the limit.
  // Afterwards the same document still accepts edits, and the other document keeps {"a":1}.
  document.SetMember("x", "(function(){while(true){}})()", true);
  EXPECT_LT(std::chrono::steady_clock::now() - started, ScriptEngine::kTimeLimit + std::chrono::seconds(1));
  document.SetMemberNumber("y", 4);
  EXPECT_EQ(document.GetText("y"), "4");
  EXPECT_EQ(neighbour.ToJson(), R"({"a":1})");
}

}  // namespace
}  // namespace vidlark
