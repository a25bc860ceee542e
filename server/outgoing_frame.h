#pragma once
// OutgoingFrame: one frame on its way to one connection. Most frames are the connection's own
// text (head alone). An event that many connections receive alike (a room's members all listening
// to its record) is serialised once: its body is shared by reference, and each connection adds
// only its own head (the envelope with its `sub`) and the closing tail. The bytes on the wire are
// head, body, tail, exactly as if the whole frame had been one string.
#include <memory>
#include <string>
#include <string_view>

namespace tarvola::server {

struct OutgoingFrame {
  std::string head;                         // the whole frame when body is null
  std::shared_ptr<const std::string> body;  // shared by the connections that receive the same bytes
  std::string_view tail;                    // static text (the envelope's closing brace)

  OutgoingFrame() = default;
  explicit OutgoingFrame(std::string text) : head(std::move(text)) {}
  OutgoingFrame(std::string h, std::shared_ptr<const std::string> b, std::string_view t)
      : head(std::move(h)), body(std::move(b)), tail(t) {}

  size_t size() const { return head.size() + (body ? body->size() : 0) + tail.size(); }
  std::string flatten() const {
    std::string text;
    text.reserve(size());
    text += head;
    if (body) text += *body;
    text += tail;
    return text;
  }
};

}  // namespace tarvola::server
