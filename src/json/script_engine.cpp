#include "json/script_engine.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QJSManagedValue>
#include <QJSValue>
#include <atomic>
#include <cmath>

#include "json/member_read.h"
#include "json/script_watchdog.h"
#include "json/strict_json.h"
#include "util/code_page.h"

namespace vidlark {
namespace {

std::atomic<bool> creationFails{false};
std::atomic<std::uint64_t> enginesCreated{0};

QString ToEngineString(const Text& text) {
  std::u16string utf16 = GbkToUtf16(text);
  return QString::fromUtf16(utf16.data(), static_cast<qsizetype>(utf16.size()));
}

Text FromEngineString(const QString& text) {
  return Utf16ToGbk(
      std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())));
}

}  // namespace

Text ScriptValue::AsText() const {
  switch (kind_) {
    case Kind::String:
    case Kind::Number:
    case Kind::Boolean:
    case Kind::Other: return text_;
    default: return Text();
  }
}

double ScriptValue::AsNumber() const { return kind_ == Kind::Number ? number_ : 0.0; }

bool ScriptValue::AsBool() const { return kind_ == Kind::Boolean && boolean_; }

std::unique_ptr<ScriptEngine> ScriptEngine::Create(const Text& name) {
  if (creationFails.load() || QCoreApplication::instance() == nullptr) return nullptr;
  if (name != "MSScriptControl.ScriptControl" && name != "ScriptControl") return nullptr;
  return std::unique_ptr<ScriptEngine>(new ScriptEngine());
}

void ScriptEngine::SetCreationFailsForTesting(bool fails) { creationFails.store(fails); }

// A bare QJSEngine: no extensions are installed, so script sees only the
// language's own objects (no console, no module loading, no host access).
ScriptEngine::ScriptEngine()
    : engine_(std::make_unique<QJSEngine>()),
      global_(std::make_unique<QJSValue>(engine_->globalObject())),
      deadline_(std::make_unique<EngineDeadline>(engine_.get())) {
  ++enginesCreated;
}

// The watchdog lets go of the engine, and every value goes, before the engine goes.
ScriptEngine::~ScriptEngine() {
  deadline_.reset();
  global_.reset();
}

std::uint64_t ScriptEngine::CreatedCount() { return enginesCreated.load(); }

std::shared_ptr<ScriptEngine> ScriptEngine::ForThisThread(const Text& setupScript) {
  thread_local std::shared_ptr<ScriptEngine> engine;
  if (creationFails.load() || QCoreApplication::instance() == nullptr) return nullptr;
  if (!engine) {
    std::unique_ptr<ScriptEngine> created = Create("MSScriptControl.ScriptControl");
    if (!created) return nullptr;
    created->SetLanguage("JavaScript");
    created->AddCode(setupScript);
    engine = std::move(created);
  }
  return engine;
}

Text ScriptEngine::AcquireVariable() {
  if (!freeVariables_.empty()) {
    Text name = std::move(freeVariables_.back());
    freeVariables_.pop_back();
    return name;
  }
  return "__vidlark_document_" + std::to_string(nextVariable_++);
}

void ScriptEngine::ReleaseVariable(const Text& name) {
  // Its value goes at once; the name serves the next document.
  QString variable = ToEngineString(name);
  global_->setProperty(variable, QJSValue(QJSValue::UndefinedValue));
  global_->deleteProperty(variable);
  freeVariables_.push_back(name);
}

void ScriptEngine::SetLanguage(const Text& language) {
  languageUsable_ = language == "JavaScript" || language == "JScript";
}

void ScriptEngine::AddCode(const Text& script) { Execute(script, Mode::Evaluate); }

ScriptValue ScriptEngine::Eval(const Text& script) { return Execute(script, Mode::Evaluate); }

void ScriptEngine::ExecuteStatement(const Text& script) { Execute(script, Mode::Evaluate); }

ScriptValue ScriptEngine::Run(const Text& name) { return Execute(name, Mode::Call); }

bool ScriptEngine::ParseJson(const Text& name, const Text& json, JsonOrigin origin) {
  if (!languageUsable_ || json.size() > kMaxScriptBytes) return false;
  QJSValue& global = *global_;
  QJSValue parse = global.property("JSON").property("parse");
  ScopedScriptDeadline deadline(*deadline_, kTimeLimit);
  auto read = [&](const QString& text, QJSValue& value, bool check) {
    // Network text is JSON and nothing else: what the engine would also take is refused.
    if (check) {
      QByteArray utf8 = text.toUtf8();
      if (!IsStrictJson(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())))) return false;
    }
    value = parse.call({text});
    if (engine_->hasError() || value.isError() || deadline.expired()) {
      if (engine_->hasError()) engine_->catchError();
      return false;
    }
    return true;
  };
  QString text = ToEngineString(json);
  // No text at all is no value (what a missing member's JSON text reads back as).
  if (text.trimmed().isEmpty()) {
    global.setProperty(ToEngineString(name), QJSValue(QJSValue::UndefinedValue));
    return false;
  }
  QJSValue value;
  bool ok = read(text, value, origin == JsonOrigin::Outside);
  // A string's content comes from outside whoever wrote the string.
  if (ok && value.isString()) ok = read(value.toString(), value, true);
  global.setProperty(ToEngineString(name), ok ? value : QJSValue(QJSValue::NullValue));
  return ok;
}

ScriptValue ScriptEngine::Execute(const Text& script, Mode mode) {
  if (!languageUsable_ || script.size() > kMaxScriptBytes) return ScriptValue::Failure();
  ScopedScriptDeadline deadline(*deadline_, kTimeLimit);
  if (mode == Mode::Evaluate) {
    if (std::optional<MemberRead> read = RecogniseMemberRead(script)) {
      if (std::optional<ScriptValue> answer = ReadMember(*read, deadline)) return *answer;
    }
  }
  QString source = ToEngineString(script);
  QJSValue value;
  QStringList exceptionTrace;
  if (mode == Mode::Evaluate) {
    value = engine_->evaluate(source, QString(), 1, &exceptionTrace);
  } else {
    QJSValue function = global_->property(source);
    if (!function.isCallable()) return ScriptValue::Failure();
    // A call hands back a thrown value as if returned; a wrapper tells them apart.
    QJSValue guarded =
        engine_->evaluate("(function (f) { try { return [true, f()]; } catch (e) { return [false]; } })");
    QJSValue outcome = guarded.call({function});
    if (!outcome.property(0).toBool()) {
      if (engine_->hasError()) engine_->catchError();
      return ScriptValue::Failure();
    }
    value = outcome.property(1);
  }
  // A thrown value leaves a trace; an interruption marks the deadline.
  if (!exceptionTrace.isEmpty() || deadline.expired() || value.isError() || engine_->hasError()) {
    if (engine_->hasError()) engine_->catchError();
    return ScriptValue::Failure();
  }
  return Convert(value, deadline);
}

ScriptValue ScriptEngine::FailAndClear() {
  if (engine_->hasError()) engine_->catchError();
  return ScriptValue::Failure();
}

// Walks the path as the script would: a global variable, then members and
// indexes of objects (a getter on the way runs under the same deadline, and
// what it throws stays pending on the engine, as with managed values it does).
// A variable that does not exist, a value on the way that is no object, or a
// replaced JSON.stringify or get__count leave the answer to the script, which
// raises or converts exactly as JavaScript does. Values parsed from JSON have
// no getters, so nothing runs twice when a read is handed over.
std::optional<ScriptValue> ScriptEngine::ReadMember(const MemberRead& read, const ScopedScriptDeadline& deadline) {
  using Form = MemberRead::Form;
  auto isObject = [](const QJSManagedValue& value) {
    return (value.isObject() && !value.isNull()) || value.isFunction();
  };
  auto failed = [&] { return engine_->hasError() || deadline.expired(); };
  QJSEngine* engine = engine_.get();
  QJSManagedValue global(*global_, engine);
  QString root = QString::fromLatin1(read.root.data(), static_cast<qsizetype>(read.root.size()));
  if (!global.hasProperty(root)) return std::nullopt;
  QJSManagedValue value(global.property(root), engine);
  for (const MemberRead::Step& step : read.steps) {
    if (failed()) return FailAndClear();
    if (!isObject(value)) return std::nullopt;
    if (const std::uint32_t* index = std::get_if<std::uint32_t>(&step)) {
      value = QJSManagedValue(value.property(*index), engine);
    } else {
      const std::string& name = std::get<std::string>(step);
      value = QJSManagedValue(value.property(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()))),
                              engine);
    }
  }
  if (failed()) return FailAndClear();

  ScriptValue answer;
  switch (read.form) {
    case Form::Value: return Convert(value.toJSValue(), deadline);
    case Form::Stringify:
    case Form::Count: {
      bool stringify = read.form == Form::Stringify;
      QJSManagedValue json;
      if (stringify) json = QJSManagedValue(global.property(QStringLiteral("JSON")), engine);
      const QJSManagedValue& holder = stringify ? json : global;
      if (failed()) return FailAndClear();
      if (!isObject(holder)) return std::nullopt;
      QJSManagedValue function(holder.property(stringify ? QStringLiteral("stringify") : QStringLiteral("get__count")),
                               engine);
      if (failed()) return FailAndClear();
      if (!function.isFunction()) return std::nullopt;
      QJSValue argument = value.toJSValue();
      QJSValue result =
          stringify ? function.callWithInstance(holder.toJSValue(), {argument}) : function.call({argument});
      if (failed()) return FailAndClear();
      return Convert(result, deadline);
    }
    case Form::IsNull:
    case Form::NotNull: {
      bool isNull = value.isNull() || value.isUndefined();
      answer.kind_ = ScriptValue::Kind::Boolean;
      answer.boolean_ = read.form == Form::IsNull ? isNull : !isNull;
      answer.text_ = answer.boolean_ ? "true" : "false";
      return answer;
    }
    case Form::TypeOf: {
      switch (value.type()) {
        case QJSManagedValue::Undefined: answer.text_ = "undefined"; break;
        case QJSManagedValue::Boolean: answer.text_ = "boolean"; break;
        case QJSManagedValue::Number: answer.text_ = "number"; break;
        case QJSManagedValue::String: answer.text_ = "string"; break;
        case QJSManagedValue::Function: answer.text_ = "function"; break;
        case QJSManagedValue::Object: answer.text_ = "object"; break;
        default: return std::nullopt;
      }
      answer.kind_ = ScriptValue::Kind::String;
      return answer;
    }
  }
  return std::nullopt;
}

ScriptValue ScriptEngine::Convert(const QJSValue& value, const ScopedScriptDeadline& deadline) {
  // A UTF-16 unit becomes at most two bytes of Text.
  constexpr qsizetype kMaxUnits = static_cast<qsizetype>(kMaxResultBytes / 2);
  ScriptValue result;
  if (value.isUndefined()) {
    result.kind_ = ScriptValue::Kind::Undefined;
  } else if (value.isNull()) {
    result.kind_ = ScriptValue::Kind::Null;
  } else if (value.isBool()) {
    result.kind_ = ScriptValue::Kind::Boolean;
    result.boolean_ = value.toBool();
    result.text_ = result.boolean_ ? "true" : "false";
  } else if (value.isNumber()) {
    result.kind_ = ScriptValue::Kind::Number;
    result.number_ = value.toNumber();
    result.text_ = FromEngineString(value.toString());
  } else if (value.isString()) {
    QString text = value.toString();
    if (text.size() > kMaxUnits) return ScriptValue::Failure();
    result.kind_ = ScriptValue::Kind::String;
    result.text_ = FromEngineString(text);
  } else {
    // The text form of an object may run script of its own (a toString member),
    // so it is taken while the deadline still holds.
    QString text = value.toString();
    if (deadline.expired() || engine_->hasError() || text.size() > kMaxUnits) {
      if (engine_->hasError()) engine_->catchError();
      return ScriptValue::Failure();
    }
    result.kind_ = ScriptValue::Kind::Other;
    result.text_ = FromEngineString(text);
  }
  return result;
}

}  // namespace vidlark
