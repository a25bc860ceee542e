#include "db/access_rules_expr.h"

#include <cctype>

namespace tarvola::db {
namespace {

using ExprPtr = std::shared_ptr<const AccessRuleExpr>;

// Recursive descent over the grammar in rules_expr.h. Depth is bounded so that a hostile rules
// file cannot exhaust the stack.
class Parser {
 public:
  // Keeps a view of the text and a reference to the variable set, not copies, so both must outlive
  // the parser. Position and error are never reset, so one Parser serves one text.
  Parser(std::string_view text, const std::set<std::string>& variables, bool storedValues)
      : text_(text), variables_(variables), storedValues_(storedValues) {}

  ExprPtr parseAll(std::string* error) {
    ExprPtr result = parseOr();
    skipSpace();
    // Without this check a valid prefix would be accepted as the whole condition: in "true true"
    // the first word parses, and the 't' at position 5 is reported here.
    if (result && pos_ != text_.size()) fail("unexpected '" + std::string(1, text_[pos_]) + "'");
    if (!error_.empty()) {
      if (error) *error = error_ + " at position " + std::to_string(errorPos_);
      return nullptr;
    }
    return result;
  }

 private:
  static constexpr int kMaxNesting = 64;

  // Keeps only the first failure and its position, and returns null so that callers can return the
  // result directly. The parse methods pass a null upwards, so the message nearest the cause
  // survives.
  ExprPtr fail(std::string message) {
    if (error_.empty()) {
      error_ = std::move(message);
      errorPos_ = pos_;
    }
    return nullptr;
  }
  void skipSpace() {
    while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
  }
  bool take(std::string_view token) {
    skipSpace();
    if (text_.substr(pos_, token.size()) != token) return false;
    pos_ += token.size();
    return true;
  }
  static ExprPtr make(AccessRuleExpr::Kind kind, std::vector<ExprPtr> operands) {
    return std::make_shared<AccessRuleExpr>(kind, AccessRuleValue{}, "", std::move(operands));
  }

  ExprPtr parseOr() {
    if (++nesting_ > kMaxNesting) return fail("condition nested too deeply");
    ExprPtr left = parseAnd();
    while (left && take("||")) {
      ExprPtr right = parseAnd();
      if (!right) return nullptr;
      left = make(AccessRuleExpr::Kind::Or, {left, right});
    }
    --nesting_;
    return left;
  }
  ExprPtr parseAnd() {
    ExprPtr left = parseUnary();
    while (left && take("&&")) {
      ExprPtr right = parseUnary();
      if (!right) return nullptr;
      left = make(AccessRuleExpr::Kind::And, {left, right});
    }
    return left;
  }
  ExprPtr parseUnary() {
    skipSpace();
    if (pos_ < text_.size() && text_[pos_] == '!' && text_.substr(pos_, 2) != "!=") {
      ++pos_;
      if (++nesting_ > kMaxNesting) return fail("condition nested too deeply");
      ExprPtr operand = parseUnary();
      --nesting_;
      if (!operand) return nullptr;
      return make(AccessRuleExpr::Kind::Not, {operand});
    }
    ExprPtr left = parseSum();
    if (!left) return nullptr;
    if (take("==")) {
      ExprPtr right = parseSum();
      return right ? make(AccessRuleExpr::Kind::Equal, {left, right}) : nullptr;
    }
    if (take("!=")) {
      ExprPtr right = parseSum();
      return right ? make(AccessRuleExpr::Kind::NotEqual, {left, right}) : nullptr;
    }
    return left;
  }
  ExprPtr parseSum() {
    ExprPtr left = parsePrimary();
    while (left && take("+")) {
      ExprPtr right = parsePrimary();
      if (!right) return nullptr;
      left = make(AccessRuleExpr::Kind::Join, {left, right});
    }
    return left;
  }
  // After "data" or "newData": '(' path ')' '.exists()' or '.val()'.
  ExprPtr parseStored(std::string tree) {
    if (!storedValues_) return fail(tree + "() is for write conditions only");
    if (!take("(")) return fail("expected '(' after " + tree);
    if (++nesting_ > kMaxNesting) return fail("condition nested too deeply");
    ExprPtr path = parseOr();
    --nesting_;
    if (!path) return nullptr;
    if (!take(")")) return fail("expected ')'");
    AccessRuleExpr::Kind kind;
    if (take(".exists")) {
      kind = AccessRuleExpr::Kind::Exists;
    } else if (take(".val")) {
      kind = AccessRuleExpr::Kind::Val;
    } else if (take(".field")) {
      // '.field(' index ')': the index is a constant, so that a rule names the field it checks.
      if (!take("(")) return fail("expected '(' after .field");
      skipSpace();
      size_t start = pos_;
      while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) ++pos_;
      std::string digits(text_.substr(start, pos_ - start));
      if (digits.empty() || digits.size() > 3) return fail(".field() wants a field number from 0 to 999");
      if (!take(")")) return fail("expected ')'");
      return std::make_shared<AccessRuleExpr>(AccessRuleExpr::Kind::Field,
                                              AccessRuleValue::of(static_cast<int64_t>(std::stoi(digits))),
                                              std::move(tree), std::vector<ExprPtr>{path});
    } else {
      return fail(tree + "() wants .exists(), .val() or .field(n)");
    }
    if (!take("(") || !take(")")) return fail("expected '()'");
    return std::make_shared<AccessRuleExpr>(kind, AccessRuleValue{}, std::move(tree), std::vector<ExprPtr>{path});
  }
  ExprPtr constant(AccessRuleValue value) {
    return std::make_shared<AccessRuleExpr>(AccessRuleExpr::Kind::Constant, std::move(value), "",
                                      std::vector<ExprPtr>{});
  }
  std::string word() {
    size_t start = pos_;
    while (pos_ < text_.size() &&
           (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_' ||
            text_[pos_] == '.')) {
      ++pos_;
    }
    return std::string(text_.substr(start, pos_ - start));
  }
  ExprPtr parsePrimary() {
    skipSpace();
    if (pos_ >= text_.size()) return fail("condition ends too early");
    char c = text_[pos_];
    if (c == '(') {
      ++pos_;
      ExprPtr inner = parseOr();
      if (!inner) return nullptr;
      if (!take(")")) return fail("expected ')'");
      return inner;
    }
    if (c == '\'' || c == '"') {
      size_t end = text_.find(c, pos_ + 1);
      if (end == std::string_view::npos) return fail("unterminated string");
      std::string value(text_.substr(pos_ + 1, end - pos_ - 1));
      pos_ = end + 1;
      return constant(AccessRuleValue::of(std::move(value)));
    }
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '-') {
      size_t start = pos_++;
      while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) ++pos_;
      std::string digits(text_.substr(start, pos_ - start));
      if (digits == "-" || digits.size() > 18) return fail("bad integer");
      return constant(AccessRuleValue::of(static_cast<int64_t>(std::stoll(digits))));
    }
    if (c == '$') {
      ++pos_;
      std::string name = word();
      if (name.empty() || name.find('.') != std::string::npos) return fail("bad variable name");
      if (!variables_.count(name)) return fail("variable $" + name + " is not in the pattern");
      return std::make_shared<AccessRuleExpr>(AccessRuleExpr::Kind::Variable, AccessRuleValue{}, name,
                                        std::vector<ExprPtr>{});
    }
    size_t start = pos_;
    std::string name = word();
    if (name == "true") return constant(AccessRuleValue::of(true));
    if (name == "false") return constant(AccessRuleValue::of(false));
    if (name == "null") return constant(AccessRuleValue::null());
    if (name == "auth.device") return make(AccessRuleExpr::Kind::Device, {});
    if (name == "auth.user") return make(AccessRuleExpr::Kind::User, {});
    if (name == "auth.operator") return make(AccessRuleExpr::Kind::Operator, {});
    if (name == "data" || name == "newData") return parseStored(name);
    pos_ = start;
    return fail(name.empty() ? "unexpected character" : "unknown name '" + name + "'");
  }

  std::string_view text_;
  const std::set<std::string>& variables_;
  const bool storedValues_;
  size_t pos_ = 0;
  int nesting_ = 0;
  std::string error_;
  size_t errorPos_ = 0;
};

// An empty device or user text means the connection has none. It becomes null here, so that
// conditions can test for it with == null or with '!'.
AccessRuleValue nullable(const std::string& text) {
  return text.empty() ? AccessRuleValue::null() : AccessRuleValue::of(text);
}

// The text a value joins as: strings as they are, integers in decimal; nothing else joins.
std::optional<std::string> joinable(const AccessRuleValue& v) {
  if (v.type == AccessRuleValue::Type::String) return v.text;
  if (v.type == AccessRuleValue::Type::Int) return std::to_string(v.integer);
  return std::nullopt;
}

// Fractions and records give null just as a missing node does, so .val() == null does not prove
// that nothing is stored there; .exists() tells the cases apart.
AccessRuleValue leafValue(const NodePtr& node) {
  if (!node) return AccessRuleValue::null();
  switch (node->type()) {
    case Node::Type::String:
      return AccessRuleValue::of(std::string(node->stringValue()));
    case Node::Type::Int:
      return AccessRuleValue::of(node->intValue());
    case Node::Type::Bool:
      return AccessRuleValue::of(node->boolValue());
    case Node::Type::Double:
    case Node::Type::Record:
      return AccessRuleValue::null();
  }
  return AccessRuleValue::null();
}

}  // namespace

ExprPtr AccessRuleExpr::parse(std::string_view text, const std::set<std::string>& allowedVariables, bool storedValues,
                        std::string* error) {
  return Parser(text, allowedVariables, storedValues).parseAll(error);
}

const NodePtr& AccessRuleTrees::after() const {
  // The optional around the pointer lets even a null root count as computed, so the batch is
  // applied once at most. The batch is held by reference and must outlive this object.
  if (!after_) after_ = applyUpdate(before_, batch_).root;
  return *after_;
}

ExprPtr AccessRuleExpr::constant(bool value) {
  return std::make_shared<AccessRuleExpr>(Kind::Constant, AccessRuleValue::of(value), "", std::vector<ExprPtr>{});
}

bool AccessRuleExpr::grants(const AuthIdentity& who, const AccessRuleBindings& bindings, const AccessRuleTrees* trees) const {
  return evaluate(Context{who, bindings, trees}).isTrue();
}

// Absent trees, a path that is not a string, an invalid path and a missing node all give the same
// null, which .exists() turns into false and .val() into null.
NodePtr AccessRuleExpr::stored(const Context& context) const {
  if (!context.trees) return nullptr;
  AccessRuleValue path = operands_[0]->evaluate(context);
  if (path.type != AccessRuleValue::Type::String) return nullptr;
  std::optional<Path> parsed = parsePath(path.text);
  if (!parsed) return nullptr;
  return nodeAt(variable_ == "data" ? context.trees->before() : context.trees->after(), *parsed);
}

AccessRuleValue AccessRuleExpr::evaluate(const Context& context) const {
  const AuthIdentity& who = context.who;
  const AccessRuleBindings& bindings = context.bindings;
  switch (kind_) {
    case Kind::Constant:
      return constant_;
    case Kind::Device:
      return nullable(who.device);
    case Kind::User:
      return nullable(who.user);
    case Kind::Operator:
      return AccessRuleValue::of(who.isOperator);
    case Kind::Variable:
      // The innermost binding of the name wins (a pattern may not repeat a name, see rules.cc).
      for (auto it = bindings.rbegin(); it != bindings.rend(); ++it) {
        if (it->first == variable_) return AccessRuleValue::of(it->second);
      }
      return AccessRuleValue::null();
    case Kind::Not: {
      AccessRuleValue v = operands_[0]->evaluate(context);
      return AccessRuleValue::of(v.type == AccessRuleValue::Type::Null || (v.type == AccessRuleValue::Type::Bool && !v.boolean));
    }
    case Kind::And:
      return AccessRuleValue::of(operands_[0]->evaluate(context).isTrue() && operands_[1]->evaluate(context).isTrue());
    case Kind::Or:
      return AccessRuleValue::of(operands_[0]->evaluate(context).isTrue() || operands_[1]->evaluate(context).isTrue());
    case Kind::Equal:
      return AccessRuleValue::of(operands_[0]->evaluate(context) == operands_[1]->evaluate(context));
    case Kind::NotEqual:
      return AccessRuleValue::of(!(operands_[0]->evaluate(context) == operands_[1]->evaluate(context)));
    case Kind::Join: {
      std::optional<std::string> left = joinable(operands_[0]->evaluate(context));
      std::optional<std::string> right = joinable(operands_[1]->evaluate(context));
      return left && right ? AccessRuleValue::of(*left + *right) : AccessRuleValue::null();
    }
    case Kind::Exists:
      return AccessRuleValue::of(stored(context) != nullptr);
    case Kind::Val:
      return leafValue(stored(context));
    case Kind::Field: {
      // The field counted from 0 of a text of fields separated by single commas (no escaping).
      const AccessRuleValue v = leafValue(stored(context));
      if (v.type != AccessRuleValue::Type::String) return AccessRuleValue::null();
      std::string_view rest = v.text;
      for (int64_t i = 0; i < constant_.integer; ++i) {
        const size_t comma = rest.find(',');
        if (comma == std::string_view::npos) return AccessRuleValue::null();
        rest.remove_prefix(comma + 1);
      }
      return AccessRuleValue::of(std::string(rest.substr(0, rest.find(','))));
    }
  }
  return AccessRuleValue::null();
}

}  // namespace tarvola::db
