/*
 * Tests ScriptEngine directly: creation by name, choosing the language, loading code, evaluating
 * expressions, running named functions, and reading a ScriptValue as text, number or truth. They
 * also pin its bounds. Endless scripts fail after kTimeLimit, scripts over kMaxScriptBytes and
 * results of 40 Mi characters fail, and the engine keeps answering after each failure.
 */
#include "json/script_engine.h"

#include <gtest/gtest.h>

#include <chrono>

#include "util/code_page.h"

namespace vidlark {
namespace {

// Creates an engine under the short name with the JScript language, the pair that most tests here
// share.
std::unique_ptr<ScriptEngine> NewEngine() {
  auto engine = ScriptEngine::Create("ScriptControl");
  engine->SetLanguage("JScript");
  return engine;
}

TEST(ScriptEngine, KeepsGlobalsBetweenCalls) {
  auto engine = NewEngine();
  ASSERT_NE(engine, nullptr);
  engine->AddCode("function twice(x) { return 2 * x; } var base = 20;");
  // twice(base) gives 40 and the script's last expression, y + 1, gives 41. An Eval of a lone var
  // statement yields the Undefined kind.
  EXPECT_EQ(engine->Eval("var y = twice(base); y + 1").AsNumber(), 41);
  EXPECT_EQ(engine->Eval("y").AsText(), "40");  // a var inside Eval is a global
  engine->ExecuteStatement("function answer() { return 'forty' + 2; }");
  EXPECT_EQ(engine->Run("answer").AsText(), "forty2");
  EXPECT_EQ(engine->Eval("var z = 1").kind(), ScriptValue::Kind::Undefined);
}

TEST(ScriptEngine, ReadsResultsByTheirKind) {
  auto engine = NewEngine();
  struct Case {
    const char* script;
    const char* text;
    double number;
    bool truth;
  };
  // In these cases AsNumber gives 0 for strings and booleans, and AsBool is true only for true.
  // Null, undefined, an unknown name, a throw and a syntax error all read as "" and 0, and 1e21
  // prints the script's way, as 1e+21.
  const Case cases[] = {
      {"'abc'", "abc", 0, false},
      {"-42", "-42", -42, false},
      {"2147483647", "2147483647", 2147483647, false},
      {"1.5", "1.5", 1.5, false},
      {"1e21", "1e+21", 1e21, false},
      {"true", "true", 0, true},
      {"false", "false", 0, false},
      {"null", "", 0, false},
      {"undefined", "", 0, false},
      {"[1,2]", "1,2", 0, false},
      {"({})", "[object Object]", 0, false},
      {"nosuch", "", 0, false},
      {"throw 'x'", "", 0, false},
      {"var = ;", "", 0, false},
  };
  for (const Case& c : cases) {
    ScriptValue value = engine->Eval(c.script);
    EXPECT_EQ(value.AsText(), c.text) << c.script;
    EXPECT_EQ(value.AsNumber(), c.number) << c.script;
    EXPECT_EQ(value.AsBool(), c.truth) << c.script;
  }
}

TEST(ScriptEngine, ConvertsTextsBothWays) {
  auto engine = NewEngine();
  engine->AddCode(Local("var s = '视频' + '保存';"));
  EXPECT_EQ(engine->Eval("s").AsText(), Local("视频保存"));
  // length counts script characters, so the two two-character words joined give 4.
  EXPECT_EQ(engine->Eval("s.length").AsNumber(), 4);
  // The escaped surrogate pair reads back as two question marks, one for each of its two units.
  EXPECT_EQ(engine->Eval("'\\ud83d\\ude00'").AsText(), "??");
}

TEST(ScriptEngine, FailingCallsKeepEarlierEffects) {
  auto engine = NewEngine();
  engine->AddCode("var a = 1; a = 2; nosuch(); a = 3;");
  // The loaded code runs until nosuch() throws, so a keeps 2: the effect before the failure stays
  // and a = 3 never runs.
  EXPECT_EQ(engine->Eval("a").AsNumber(), 2);
  EXPECT_EQ(engine->Run("nosuch").kind(), ScriptValue::Kind::Failed);
  engine->AddCode("function fails() { throw new Error('no'); }");
  EXPECT_EQ(engine->Run("fails").kind(), ScriptValue::Kind::Failed);
  // After the failing Run calls, globals are intact: a + 1 is 3.
  EXPECT_EQ(engine->Eval("a + 1").AsNumber(), 3);
}

TEST(ScriptEngine, InterruptsEndlessScripts) {
  auto engine = NewEngine();
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(engine->Eval("(function(){while(true){}})()").kind(), ScriptValue::Kind::Failed);
  // The second script hides its endless loop in a toString method. The allowance of three limits
  // plus slack covers both failures, and 6 * 7 still answers 42 afterwards.
  EXPECT_EQ(engine->Eval("({toString: function() { for(;;){} }})").kind(), ScriptValue::Kind::Failed);
  auto elapsed = std::chrono::steady_clock::now() - started;
  EXPECT_LT(elapsed, 3 * ScriptEngine::kTimeLimit + std::chrono::seconds(2));
  EXPECT_EQ(engine->Eval("6 * 7").AsNumber(), 42);
}

TEST(ScriptEngine, RefusesOversizedScripts) {
  auto engine = NewEngine();
  // The two quotes make this script kMaxScriptBytes + 2 bytes long, so it is over the limit
  // however the bound is counted.
  Text huge = "'" + std::string(ScriptEngine::kMaxScriptBytes, 'x') + "'";
  EXPECT_EQ(engine->Eval(huge).kind(), ScriptValue::Kind::Failed);
  EXPECT_EQ(engine->Eval("1").AsNumber(), 1);
}

TEST(ScriptEngine, ExposesNothingOfTheHost) {
  auto engine = NewEngine();
  for (const char* name : {"console", "print", "Qt", "XMLHttpRequest", "require", "process", "gc", "importScripts"}) {
    // typeof on an undeclared name yields "undefined" without throwing, so each check shows that
    // no such global is present.
    EXPECT_EQ(engine->Eval(std::string("typeof ") + name).AsText(), "undefined") << name;
  }
}

TEST(ScriptEngine, CreationAndLanguage) {
  // An unknown name gives nullptr. With VBScript selected even the expression 1 fails, and
  // switching back to JavaScript makes it answer again.
  EXPECT_EQ(ScriptEngine::Create("Something.Else"), nullptr);
  ScriptEngine::SetCreationFailsForTesting(true);
  EXPECT_EQ(ScriptEngine::Create("ScriptControl"), nullptr);
  ScriptEngine::SetCreationFailsForTesting(false);
  auto engine = ScriptEngine::Create("MSScriptControl.ScriptControl");
  ASSERT_NE(engine, nullptr);
  engine->SetLanguage("VBScript");
  EXPECT_EQ(engine->Eval("1").kind(), ScriptValue::Kind::Failed);
  engine->SetLanguage("JavaScript");
  EXPECT_EQ(engine->Eval("1").AsNumber(), 1);
}

TEST(ScriptEngine, BoundsWhatAnEvaluationHandsBack) {
  auto engine = ScriptEngine::Create("ScriptControl");
  ASSERT_TRUE(engine);
  engine->SetLanguage("JavaScript");
  // 1 << 20 characters, that is 1 Mi, come back whole, while 40 * 1024 * 1024 characters fail, so
  // the bound on a result lies between those sizes.
  EXPECT_EQ(engine->Eval("'x'.repeat(1 << 20)").AsText().size(), 1u << 20);
  EXPECT_EQ(engine->Eval("'x'.repeat(40 * 1024 * 1024)").kind(), ScriptValue::Kind::Failed);
  EXPECT_EQ(engine->Eval("1+1").AsNumber(), 2) << "the engine works on afterwards";
}

TEST(ScriptEngine, RunReportsAThrownValueAsAFailure) {
  auto engine = ScriptEngine::Create("ScriptControl");
  ASSERT_TRUE(engine);
  engine->SetLanguage("JavaScript");
  engine->AddCode(
      "function seven() { return 7; } function number() { throw 42; } function error() { throw new Error('x'); }");
  EXPECT_EQ(engine->Run("seven").AsNumber(), 7);
  // A thrown number and a thrown Error both come back from Run as the Failed kind rather than as
  // the thrown value. The last call shows that the engine still runs.
  EXPECT_EQ(engine->Run("number").kind(), ScriptValue::Kind::Failed);
  EXPECT_EQ(engine->Run("error").kind(), ScriptValue::Kind::Failed);
  EXPECT_EQ(engine->Run("seven").AsNumber(), 7);
}

}  // namespace
}  // namespace vidlark
