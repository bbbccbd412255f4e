#include "json/json_document.h"

#include <charconv>
#include <cmath>

namespace vidlark {
namespace {

Text Index(std::int32_t index) { return std::to_string(index); }

Text Quoted(const Text& value, bool valueIsScript) { return valueIsScript ? value : "'" + value + "'"; }

// Numbers written as "%.13g" writes them, but independent of the C locale's
// decimal separator (the window's toolkit sets the user's locale).
Text FormatNumber13(double number) {
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::general, 13);
  if (error != std::errc()) return Text();
  return Text(buffer, end);
}

std::int32_t TruncateToInt32(double value) {
  if (!std::isfinite(value)) return 0;
  value = std::trunc(value);
  if (value < -2147483648.0 || value > 2147483647.0) return 0;
  return static_cast<std::int32_t>(value);
}

}  // namespace

// The value's global variable in the thread's engine. Copies of a document
// share it until one of them is parsed; the last one to let go frees it.
struct JsonDocument::Value {
  Value(std::shared_ptr<ScriptEngine> owner) : engine(std::move(owner)), variable(engine->AcquireVariable()) {}
  ~Value() { engine->ReleaseVariable(variable); }
  Value(const Value&) = delete;
  Value& operator=(const Value&) = delete;
  std::shared_ptr<ScriptEngine> engine;
  Text variable;
};

JsonDocument::JsonDocument() : rootName_("da") { CreateEngine(); }

JsonDocument::~JsonDocument() = default;

JsonDocument::JsonDocument(const JsonDocument& other) = default;

JsonDocument& JsonDocument::operator=(const JsonDocument& other) = default;

// Every document of a thread lives in that thread's one engine, which has the
// support script already: making a document costs a variable, not an engine.
// Without an engine to be had, a document keeps what it has.
void JsonDocument::CreateEngine() {
  std::shared_ptr<ScriptEngine> engine = ScriptEngine::ForThisThread(JsonSupportScript);
  if (!engine) return;
  engine_ = std::move(engine);
  value_ = std::make_shared<Value>(engine_);
  engine_->ParseJson(value_->variable, "{}");
}

bool JsonDocument::Parse(const Text& text) { return ParseWith(text, JsonOrigin::Outside); }

bool JsonDocument::ParseEngineJson(const Text& json) { return ParseWith(json, JsonOrigin::Engine); }

bool JsonDocument::ParseWith(const Text& text, JsonOrigin origin) {
  if (!engine_) return false;
  // Parsing lets go of the former value first; with no engine to be had, nothing is left.
  if (!ScriptEngine::ForThisThread(JsonSupportScript)) {
    value_.reset();
    engine_.reset();
    return false;
  }
  // A copy that shared the value keeps it; this document gets a value of its own.
  if (value_.use_count() > 1) value_ = std::make_shared<Value>(engine_);
  // Text from the network is data: the engine's JSON parser reads it, and a
  // string's content is read once more the same way, never run as script.
  engine_->ParseJson(value_->variable, text, origin);
  return engine_->Eval("null !=" + value_->variable).AsBool();
}

const Text& JsonDocument::Root() const {
  static const Text none = "undefined";
  return value_ ? value_->variable : none;
}

ScriptValue JsonDocument::Eval(const Text& script) { return engine_ ? engine_->Eval(script) : ScriptValue::Failure(); }

Text JsonDocument::MemberTarget(const Text& path) const { return Root() + "." + path; }

Text JsonDocument::MemberOrRootTarget(const Text& path) const { return path.empty() ? Root() : Root() + "." + path; }

Text JsonDocument::SubscriptAwareTarget(const Text& path) const {
  return !path.empty() && path[0] == '[' ? Root() + path : Root() + "." + path;
}

Text JsonDocument::ToJson() { return Eval("JSON.stringify(" + Root() + ")").AsText(); }

void JsonDocument::SetMember(const Text& name, const Text& value, bool valueIsScript) {
  Text target = MemberTarget(name);
  if (valueIsScript) {
    Eval(target + "= eval(" + (value.empty() ? Text("{}") : value) + ")");
  } else {
    Eval(target + "='" + value + "'");
  }
}

void JsonDocument::SetMemberJson(const Text& name, const Text& json) {
  Eval(MemberTarget(name) + "= eval(" + json + ")");
}

void JsonDocument::SetMemberNumber(const Text& name, double number) {
  Eval(MemberTarget(name) + "=" + FormatNumber13(number));
}

double JsonDocument::GetNumber(const Text& path) { return Eval(MemberTarget(path)).AsNumber(); }

Text JsonDocument::GetMemberJson(const Text& path) {
  return Eval("JSON.stringify(" + MemberTarget(path) + ")").AsText();
}

Text JsonDocument::GetText(const Text& path, bool asJson) {
  Text target = SubscriptAwareTarget(path);
  return Eval(asJson ? "JSON.stringify(" + target + ")" : target).AsText();
}

JsonDocument JsonDocument::GetDocument(const Text& path) {
  Text json = Eval("JSON.stringify(" + SubscriptAwareTarget(path) + ")").AsText();
  JsonDocument document;
  document.ParseEngineJson(json);
  return document;
}

std::int32_t JsonDocument::GetCount(const Text& path) {
  Text target = path.empty() ? Root() : SubscriptAwareTarget(path);
  return TruncateToInt32(Eval("get__count(" + target + ")").AsNumber());
}

void JsonDocument::AppendToArray(const Text& value, const Text& path, bool valueIsScript) {
  Text target = MemberOrRootTarget(path);
  Eval("if (Object.prototype.toString.call(" + target + ") != '[object Array]') { " + target + "=new Array();} " +
       target + ".push(" + Quoted(value, valueIsScript) + ")");
}

JsonDocument JsonDocument::GetElementDocument(std::int32_t index, const Text& path) {
  Text json = Eval("JSON.stringify(" + MemberOrRootTarget(path) + "[" + Index(index) + "])").AsText();
  JsonDocument document;
  document.ParseEngineJson(json);
  return document;
}

Text JsonDocument::GetElementText(std::int32_t index, const Text& path, bool asJson) {
  Text element = MemberOrRootTarget(path) + "[" + Index(index) + "]";
  return Eval(asJson ? "JSON.stringify(" + element + ")" : element).AsText();
}

void JsonDocument::SetElement(std::int32_t index, const Text& value, bool valueIsScript) {
  Eval(Root() + "[" + Index(index) + "]=" + Quoted(value, valueIsScript));
}

void JsonDocument::RemoveElement(std::int32_t index) { Eval(Root() + ".splice(" + Index(index) + ",1)"); }

void JsonDocument::ResetRoot(std::int32_t kind) {
  if (kind == kJsonNull || kind == kJsonObject) {
    Eval(Root() + "={}");
  } else if (kind == kJsonArray) {
    Eval(Root() + "=new Array()");
  }
}

void JsonDocument::SetRoot(const Text& value, bool valueIsScript) { Eval(Root() + "=" + Quoted(value, valueIsScript)); }

bool JsonDocument::HasValue(const Text& path) { return Eval(MemberTarget(path) + " !=null").AsBool(); }

std::int32_t JsonDocument::GetKeys(std::vector<Text>& keys, const Text& path) {
  Text names = Eval("var ary=''; for (var key in " + MemberOrRootTarget(path) + ") {ary=ary+ key+','; }").AsText();
  names = ReplaceAll(names, "toJSONString,", "", true);
  names = ReplaceAll(names, "parseJSON,", "", true);
  Eval("ary=null");
  keys = SplitText(names, ",");
  return static_cast<std::int32_t>(keys.size());
}

std::int32_t JsonDocument::GetType(const Text& path) {
  Text target = MemberOrRootTarget(path);
  if (Eval(target + "==null").AsBool()) return kJsonNull;
  Text type = Eval("typeof (" + target + ")").AsText();
  if (type == "string") return kJsonString;
  if (type == "object") {
    Text json = Eval("JSON.stringify(" + target + ")").AsText();
    return !json.empty() && json[0] == '[' ? kJsonArray : kJsonObject;
  }
  if (type == "number") return kJsonNumber;
  return kJsonOther;
}

void JsonDocument::Clear() { Eval(Root() + "={}"); }

}  // namespace vidlark
