#pragma once
// The condition language of the access rules file (docs/access-rules.md):
//
//   expr    := and ('||' and)*
//   and     := unary ('&&' unary)*
//   unary   := '!' unary | compare
//   compare := primary (('==' | '!=') primary)?
//   primary := '(' expr ')' | true | false | null | 'text' | "text" | integer
//            | auth.device | auth.user | auth.operator | $variable
//
// Values are null, booleans, integers and strings; == compares type and value. A condition grants
// only when it evaluates to true; '!' is true for false and null. auth.device and auth.user are
// null when the connection has none; auth.operator is a boolean.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "db/access_rules.h"

namespace tarvola::db {

// A plain struct rather than a std::variant: GCC 12 reports a false maybe-uninitialized warning on
// variants holding a string under -O2 with sanitizers.
struct AccessRuleValue {
  enum class Type { Null, Bool, Int, String };
  Type type = Type::Null;
  bool boolean = false;
  int64_t integer = 0;
  std::string text;

  static AccessRuleValue null() { return {}; }
  static AccessRuleValue of(bool v) { return {Type::Bool, v, 0, {}}; }
  static AccessRuleValue of(int64_t v) { return {Type::Int, false, v, {}}; }
  static AccessRuleValue of(std::string v) { return {Type::String, false, 0, std::move(v)}; }
  bool isTrue() const { return type == Type::Bool && boolean; }
  friend bool operator==(const AccessRuleValue& a, const AccessRuleValue& b) {
    return a.type == b.type && a.boolean == b.boolean && a.integer == b.integer && a.text == b.text;
  }
};

// Values of the pattern variables on the way to the checked path ("name" -> "anna").
using AccessRuleBindings = std::vector<std::pair<std::string, std::string>>;

class AccessRuleExpr {
 public:
  // Parses text; variables must be among allowedVariables (the pattern's own). On failure returns
  // null with a reason and the character position in *error.
  static std::shared_ptr<const AccessRuleExpr> parse(std::string_view text,
                                               const std::set<std::string>& allowedVariables,
                                               std::string* error);
  static std::shared_ptr<const AccessRuleExpr> constant(bool value);

  bool grants(const AuthIdentity& who, const AccessRuleBindings& bindings) const;

  enum class Kind { Constant, Device, User, Operator, Variable, Not, And, Or, Equal, NotEqual };
  AccessRuleExpr(Kind kind, AccessRuleValue constant, std::string variable,
           std::vector<std::shared_ptr<const AccessRuleExpr>> operands)
      : kind_(kind), constant_(std::move(constant)), variable_(std::move(variable)),
        operands_(std::move(operands)) {}

 private:
  AccessRuleValue evaluate(const AuthIdentity& who, const AccessRuleBindings& bindings) const;

  Kind kind_;
  AccessRuleValue constant_;
  std::string variable_;
  std::vector<std::shared_ptr<const AccessRuleExpr>> operands_;
};

}  // namespace tarvola::db
