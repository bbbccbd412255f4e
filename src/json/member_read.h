// The few script forms in which JSON documents read their values: a member
// path such as `name.data.items[3]`, alone or inside `JSON.stringify(...)`,
// `get__count(...)`, `typeof (...)`, or compared with null. Recognising them
// lets the engine answer by walking the values instead of compiling the text
// each time; anything else, or anything unusual on the way, is left to the
// script engine, so the answers are the same either way.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vidlark {

struct MemberRead {
  enum class Form {
    Value,      // T
    Stringify,  // JSON.stringify(T)
    Count,      // get__count(T)
    TypeOf,     // typeof (T)
    IsNull,     // T==null
    NotNull,    // T !=null   or   null !=T
  };
  // One step from a value to one of its members: a name, or an array index.
  using Step = std::variant<std::string, std::uint32_t>;

  Form form = Form::Value;
  std::string root;  // a global variable
  std::vector<Step> steps;
};

// The read that `script` spells, or nothing when it is not one of the forms.
std::optional<MemberRead> RecogniseMemberRead(std::string_view script);

}  // namespace vidlark
