#pragma once
// The condition language of the access rules file (docs/access-rules.md):
//
//   expr    := and ('||' and)*
//   and     := unary ('&&' unary)*
//   unary   := '!' unary | compare
//   compare := sum (('==' | '!=') sum)?
//   sum     := primary ('+' primary)*
//   primary := '(' expr ')' | true | false | null | 'text' | "text" | integer
//            | auth.device | auth.user | auth.operator | $variable
//            | ('data' | 'newData') '(' expr ')' '.' ('exists' | 'val') '(' ')'
//            | ('data' | 'newData') '(' expr ')' '.field(' digits ')'
//
// Values are null, booleans, integers and strings; == compares type and value. A condition grants
// only when it evaluates to true; '!' is true for false and null. auth.device and auth.user are
// null when the connection has none; auth.operator is a boolean. '+' joins strings (an integer
// joins as its decimal text); with null or a boolean on either side it gives null.
//
// Stored values, in write conditions only: data(p) is the node at path p (a string such as
// 'stanza/' + $host) in the tree as it is before the write, newData(p) as the whole request would
// leave it. .exists() is true when a value is there; .val() is the value when it is a string, an
// integer or a boolean, else null. .field(n) is field n (from 0) of a string value whose fields are
// separated by single commas ("" for an empty field), null when the value is not a string or has
// no field n. A p that is not a string naming a valid path names nothing.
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

// The trees a write condition may look at: the tree before the write, and (computed on first use)
// the tree the whole batch would leave.
class AccessRuleTrees {
 public:
  AccessRuleTrees(NodePtr before, const WriteBatch& batch) : before_(std::move(before)), batch_(batch) {}
  const NodePtr& before() const { return before_; }
  const NodePtr& after() const;

 private:
  NodePtr before_;
  const WriteBatch& batch_;
  mutable std::optional<NodePtr> after_;
};

class AccessRuleExpr {
 public:
  // Parses text; variables must be among allowedVariables (the pattern's own); data() and
  // newData() only when storedValues (write conditions). On failure returns null with a reason and
  // the character position in *error.
  static std::shared_ptr<const AccessRuleExpr> parse(std::string_view text,
                                               const std::set<std::string>& allowedVariables,
                                               bool storedValues, std::string* error);
  static std::shared_ptr<const AccessRuleExpr> constant(bool value);

  // trees: what data() and newData() read (null for read conditions, which have none).
  bool grants(const AuthIdentity& who, const AccessRuleBindings& bindings, const AccessRuleTrees* trees = nullptr) const;

  enum class Kind {
    Constant, Device, User, Operator, Variable, Not, And, Or, Equal, NotEqual, Join,
    Exists, Val, Field,  // operand: the path; variable_ is "data" or "newData"; Field: constant_ the index
  };
  AccessRuleExpr(Kind kind, AccessRuleValue constant, std::string variable,
           std::vector<std::shared_ptr<const AccessRuleExpr>> operands)
      : kind_(kind), constant_(std::move(constant)), variable_(std::move(variable)),
        operands_(std::move(operands)) {}

 private:
  struct Context {
    const AuthIdentity& who;
    const AccessRuleBindings& bindings;
    const AccessRuleTrees* trees;
  };
  AccessRuleValue evaluate(const Context& context) const;
  NodePtr stored(const Context& context) const;  // Exists, Val: the node their path names

  Kind kind_;
  AccessRuleValue constant_;
  std::string variable_;
  std::vector<std::shared_ptr<const AccessRuleExpr>> operands_;
};

}  // namespace tarvola::db
