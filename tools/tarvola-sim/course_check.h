#pragma once
// Every member's course of the game against the service's. The course is the projection of the
// room record that must follow one order everywhere: the phase, whose turn, the cards on the
// table (consecutive repeats folded). A member may skip values (a slow or a dropped connection
// receives the latest value, not every one on the way), so a member's course must be a
// subsequence of the service's, value for value in the same order; a value the service never
// took, or two taken out of order, is a breach. A member's own write shows to it before the
// service applies it, so a value is only unmatched once the service has applied everything the
// member wrote: the caller asks then (at a hand's end, the table quiet).
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/database.h"

namespace tarvola::sim {

// The course projection of one value of the room record.
std::string courseOf(const Json& record);

class CourseCheck {
 public:
  explicit CourseCheck(size_t members) : pending_(members), cursor_(members, 0), left_(members, false) {}

  void service(const std::string& course);
  void member(size_t j, const std::string& course);
  // Member j is gone for good: what it saw last is not asked of the service.
  void leave(size_t j);

  struct Unmatched {
    size_t member;
    std::string course;
  };
  // Matches what the service has taken so far; the first member value left that it has not
  // taken since that member's last match, if any.
  std::optional<Unmatched> unmatched();

 private:
  void match();

  std::vector<std::string> service_;            // the service's course, from the first value kept
  size_t dropped_ = 0;                          // values before service_[0] already let go
  std::vector<std::deque<std::string>> pending_;  // per member, values not yet matched
  std::vector<size_t> cursor_;                  // per member, the service value of its last match
  std::vector<bool> left_;                      // per member, gone for good
};

}  // namespace tarvola::sim
