/*
 * Checks RecogniseMemberRead, which picks out a few script shapes so an engine can answer them
 * directly: plain paths, JSON.stringify, get__count, typeof, and comparisons with null. The first
 * test pins which texts are recognised, in which form, and with how many path steps. The second
 * runs every path in every shape twice on a live engine, as written and inside parentheses, and
 * requires both runs to agree in kind, text and number.
 */
#include "json/member_read.h"

#include <gtest/gtest.h>

#include "json/json_document.h"
#include "json/script_engine.h"

namespace vidlark {
namespace {

TEST(MemberRead, RecognisesOnlyTheDocumentsReadForms) {
  using Form = MemberRead::Form;
  struct Case {
    const char* script;
    bool recognised;
    Form form;
    size_t steps;
  };
  // steps counts the segments after the root, so da.video.url_list[0] has three: video, url_list
  // and index 0. A bare root has none, and JSON.stringify without a call counts as a plain path of
  // one step.
  const Case cases[] = {
      {"da", true, Form::Value, 0},
      {"da.extra.max_time", true, Form::Value, 2},
      {"da.video.url_list[0]", true, Form::Value, 3},
      {"da[12].id", true, Form::Value, 2},
      {"JSON.stringify(da.data.items[3])", true, Form::Stringify, 3},
      {"get__count(da.items)", true, Form::Count, 1},
      {"typeof (da.a)", true, Form::TypeOf, 1},
      {"da.a==null", true, Form::IsNull, 1},
      {"da.a !=null", true, Form::NotNull, 1},
      {"null !=da", true, Form::NotNull, 0},
      {"JSON.stringify", true, Form::Value, 1},
      // Everything else stays script.
      {"", false, Form::Value, 0},
      {"da.", false, Form::Value, 0},
      {"da[-1]", false, Form::Value, 0},
      {"da[01]", false, Form::Value, 0},
      {"da[1e3]", false, Form::Value, 0},
      {"da[\"x\"]", false, Form::Value, 0},
      {"da[0", false, Form::Value, 0},
      {"da.a.1", false, Form::Value, 0},
      {"da .a", false, Form::Value, 0},
      {"null.a", false, Form::Value, 0},
      {"this.da", false, Form::Value, 0},
      {"typeof da", false, Form::Value, 0},
      {"da.a=1", false, Form::Value, 0},
      {"da.a!=null", false, Form::Value, 0},
      {"JSON.stringify(da,null,2)", false, Form::Value, 0},
      {"f()", false, Form::Value, 0},
      {"da\xa1\xa1", false, Form::Value, 0},
  };
  // The rejected texts include a space before a dot, signed, zero-led or exponent indexes, quoted
  // keys, an assignment, != without a space, and extra arguments to stringify. For those the loop
  // continues as soon as the result is empty, so their expected form is never compared.
  for (const Case& c : cases) {
    std::optional<MemberRead> read = RecogniseMemberRead(c.script);
    ASSERT_EQ(read.has_value(), c.recognised) << c.script;
    if (!read) continue;
    EXPECT_EQ(read->form, c.form) << c.script;
    EXPECT_EQ(read->steps.size(), c.steps) << c.script;
  }
}

// A read answered without compiling must give what the script gives: the same
// text wrapped in parentheses is never recognised and so always runs as script.
TEST(MemberRead, AnswersAsTheScriptWould) {
  std::unique_ptr<ScriptEngine> engine = ScriptEngine::Create("MSScriptControl.ScriptControl");
  ASSERT_TRUE(engine);
  engine->SetLanguage("JavaScript");
  engine->AddCode(JsonSupportScript);
  ASSERT_TRUE(engine->ParseJson("da", R"({"s":"abc","n":1.5,"big":12345678901234567,"t":true,"z":null,
      "o":{"k":[10,{"deep":"x"}],"e":{}},"a":[5,"6",null,[7]],"cn":"\u732b"})"));
  // The getters throw an Error, throw a bare number, or never return, so the comparison covers
  // failing reads as well as values. fn and holder add a function-valued member and a nested
  // throwing getter.
  engine->AddCode(
      "var odd={get boom(){throw new Error('no')}, get five(){throw 5}, get slow(){while(true){}},"
      " fn:function(){return 1}}; var holder={inner:{get five(){throw 5}}}");

  // The paths reach missing members, members of null, of a string and of a number, undeclared
  // globals, throwing getters and non-data globals. odd.slow is checked on its own after the loop.
  const char* paths[] = {"da",
                         "da.s",
                         "da.n",
                         "da.big",
                         "da.t",
                         "da.z",
                         "da.o",
                         "da.o.k",
                         "da.o.k[1].deep",
                         "da.o.e",
                         "da.a",
                         "da.a[0]",
                         "da.a[1]",
                         "da.a[3][0]",
                         "da.a[9]",
                         "da.cn",
                         "da.missing",
                         "da.missing.deeper",
                         "da.z.x",
                         "da.s.length",
                         "da.s[0]",
                         "da.n.x",
                         "undeclared",
                         "undeclared.x",
                         "odd.boom",
                         "odd.five",
                         "holder",
                         "holder.inner",
                         "holder.inner.five",
                         "odd.fn",
                         "odd",
                         "toJSONString",
                         "da.a.length",
                         "JSON"};
  // Each pair is wrapped around a path, so the path da.a[9] with {"", "==null"} becomes
  // da.a[9]==null. The last three pairs make comparisons with null; the others stringify, count or
  // type the path.
  const char* shapes[][2] = {{"", ""},       {"JSON.stringify(", ")"}, {"get__count(", ")"}, {"typeof (", ")"},
                             {"", "==null"}, {"", " !=null"},          {"null !=", ""}};
  for (const char* path : paths) {
    for (const auto& shape : shapes) {
      std::string script = std::string(shape[0]) + path + shape[1];
      ScriptValue fast = engine->Eval(script);
      // The parenthesised copy is the reference result that the direct answer must match on all
      // three readings.
      ScriptValue slow = engine->Eval("(" + script + ")");
      EXPECT_EQ(fast.kind(), slow.kind()) << script;
      EXPECT_EQ(fast.AsText(), slow.AsText()) << script;
      EXPECT_EQ(fast.AsNumber(), slow.AsNumber()) << script;
    }
  }
  // A runaway getter is stopped, and the engine answers afterwards.
  auto started = std::chrono::steady_clock::now();
  // A getter that never returns fails once the limit is reached, and a later read still answers
  // 10.
  EXPECT_EQ(engine->Eval("odd.slow").kind(), ScriptValue::Kind::Failed);
  EXPECT_LT(std::chrono::steady_clock::now() - started, ScriptEngine::kTimeLimit + std::chrono::seconds(1));
  EXPECT_EQ(engine->Eval("da.o.k[0]").AsNumber(), 10);
  // A replaced JSON.stringify is the one that is called.
  engine->AddCode("JSON.stringify=function(){return 'mine'}");
  // Once JSON.stringify is replaced, the recognised stringify read on da.s gives "mine", not
  // "abc".
  EXPECT_EQ(engine->Eval("JSON.stringify(da.s)").AsText(), "mine");
}

}  // namespace
}  // namespace vidlark
