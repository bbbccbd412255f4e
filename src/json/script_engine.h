// A JavaScript engine that runs script text in a global scope of its own and
// hands values back. The texts it runs come from the network, so every call is
// bounded in time and size, and the engine exposes nothing of the host: no
// file, process or network access from script.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "util/text.h"

class QJSEngine;
class QJSValue;

namespace vidlark {

class EngineDeadline;
struct MemberRead;

// A result of the engine, read in one of the three ways callers use.
class ScriptValue {
 public:
  enum class Kind { Failed, Undefined, Null, Boolean, Number, String, Other };

  ScriptValue() = default;
  static ScriptValue Failure() { return ScriptValue(); }

  Kind kind() const { return kind_; }
  // Strings give their characters, numbers and other values their text form,
  // undefined, null and failures the empty text.
  Text AsText() const;
  // Numbers give their value; everything else 0.
  double AsNumber() const;
  // Booleans give their value; everything else false.
  bool AsBool() const;

 private:
  friend class ScriptEngine;
  Kind kind_ = Kind::Failed;
  Text text_;
  double number_ = 0;
  bool boolean_ = false;
};

// Where a JSON text comes from: from outside (the network, a caller), or from
// the engine's own JSON.stringify, which writes nothing but strict JSON.
enum class JsonOrigin { Outside, Engine };

class ScriptEngine {
 public:
  // Scripts are stopped after this long and yield the failure result.
  static constexpr std::chrono::milliseconds kTimeLimit{2000};
  // Script texts above this size are not run.
  static constexpr size_t kMaxScriptBytes = 32u << 20;
  // Results whose text would exceed this (the bound of a response body) are failures.
  static constexpr size_t kMaxResultBytes = 64u << 20;

  // Creates an engine for "MSScriptControl.ScriptControl" or "ScriptControl";
  // nullptr when it cannot be created (no application object, or failure forced
  // for testing).
  static std::unique_ptr<ScriptEngine> Create(const Text& name);
  // Makes every later Create on any thread fail, or succeed again.
  static void SetCreationFailsForTesting(bool fails);
  // The engine that every JSON document of the calling thread lives in,
  // created on first use with `setupScript` run once; nullptr when no engine
  // can be created. An engine is used only on the thread it belongs to.
  static std::shared_ptr<ScriptEngine> ForThisThread(const Text& setupScript);
  // Engines made so far in the process, for tests and benchmarks.
  static std::uint64_t CreatedCount();

  // A global variable name of its own for one value, and its return (the
  // value is dropped at once; the name is used again).
  Text AcquireVariable();
  void ReleaseVariable(const Text& name);

  ~ScriptEngine();
  ScriptEngine(const ScriptEngine&) = delete;
  ScriptEngine& operator=(const ScriptEngine&) = delete;

  // "JavaScript" and "JScript" both select the engine's dialect; any other
  // language makes every later call fail.
  void SetLanguage(const Text& language);
  // Runs the text in the global scope; what it defines stays for later calls.
  void AddCode(const Text& script);
  // Runs the text in the global scope and yields its completion value.
  ScriptValue Eval(const Text& script);
  void ExecuteStatement(const Text& script);
  // Calls the global function `name` without arguments; a thrown value is a failure.
  ScriptValue Run(const Text& name);
  // Reads `json` with the engine's JSON parser, never as script, and makes the
  // value the global variable `name`. A string value is read once more the
  // same way (so the string "0" becomes the number 0); text that is not strict
  // JSON gives null, and an empty text undefined. Returns false when the text
  // was not JSON. Text the engine wrote itself skips the first check.
  bool ParseJson(const Text& name, const Text& json, JsonOrigin origin = JsonOrigin::Outside);

 private:
  ScriptEngine();
  enum class Mode { Evaluate, Call };
  ScriptValue Execute(const Text& script, Mode mode);
  ScriptValue Convert(const QJSValue& value, const class ScopedScriptDeadline& deadline);
  // Answers a member read without compiling it; nothing when only the script
  // itself can answer exactly (the value on the way is no object, say).
  std::optional<ScriptValue> ReadMember(const MemberRead& read, const class ScopedScriptDeadline& deadline);
  // The failure result, with a pending exception cleared.
  ScriptValue FailAndClear();

  std::unique_ptr<QJSEngine> engine_;
  // Held for the engine's life: every call needs it, and a value kept alive
  // spares the engine freeing and mapping its handle storage at every call.
  std::unique_ptr<QJSValue> global_;
  std::unique_ptr<EngineDeadline> deadline_;
  bool languageUsable_ = true;
  std::vector<Text> freeVariables_;
  std::uint64_t nextVariable_ = 0;
};

}  // namespace vidlark
