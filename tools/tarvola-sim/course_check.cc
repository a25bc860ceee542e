#include "tools/tarvola-sim/course_check.h"

#include <algorithm>

namespace tarvola::sim {

std::string courseOf(const Json& v) {
  Json corso = Json::object();
  if (v.is_object()) {
    corso["stato"] = v.value("stato", Json(nullptr));
    corso["dM"] = v.value("dM", Json(nullptr));
    if (v.contains("pls") && v["pls"].is_object()) {
      for (const auto& [nome, p] : v["pls"].items()) {
        if (p.is_object() && p.contains("cG")) corso["cG"][nome] = p["cG"];
      }
    }
  }
  return corso.dump();
}

void CourseCheck::service(const std::string& course) {
  if (service_.empty() || service_.back() != course) service_.push_back(course);
}

void CourseCheck::member(size_t j, const std::string& course) {
  if (left_[j]) return;
  std::deque<std::string>& p = pending_[j];
  if (p.empty() || p.back() != course) p.push_back(course);
}

void CourseCheck::leave(size_t j) {
  pending_[j].clear();
  left_[j] = true;
}

void CourseCheck::match() {
  for (size_t j = 0; j < pending_.size(); ++j) {
    std::deque<std::string>& p = pending_[j];
    // The earliest match for each value in turn: if any matching in order exists, this one does.
    while (!p.empty()) {
      const auto from = service_.begin() + static_cast<std::ptrdiff_t>(cursor_[j] - dropped_);
      const auto it = std::find(from, service_.end(), p.front());
      if (it == service_.end()) break;
      cursor_[j] = dropped_ + static_cast<size_t>(it - service_.begin());  // a repeat may match the same value
      p.pop_front();
    }
  }
  // What no member can match any more goes.
  size_t keep = dropped_ + service_.size();
  for (size_t j = 0; j < cursor_.size(); ++j) {
    if (!left_[j]) keep = std::min(keep, cursor_[j]);
  }
  service_.erase(service_.begin(), service_.begin() + static_cast<std::ptrdiff_t>(keep - dropped_));
  dropped_ = keep;
}

std::optional<CourseCheck::Unmatched> CourseCheck::unmatched() {
  match();
  for (size_t j = 0; j < pending_.size(); ++j) {
    if (!pending_[j].empty()) return Unmatched{j, pending_[j].front()};
  }
  return std::nullopt;
}

}  // namespace tarvola::sim
