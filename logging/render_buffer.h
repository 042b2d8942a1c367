// The reusable text buffer a log sink renders its records into. A record made while another is
// being rendered or written (a sink that logs while it works) gets a buffer of its own, so the
// outer record's text is never overwritten.
#pragma once

#include <cstddef>
#include <string>

namespace quil::logging {

class RenderBuffer {
 public:
  explicit RenderBuffer(std::size_t capacity) { text_.reserve(capacity); }

  // Holds the buffer for one record, from rendering to writing; the text starts empty.
  class Scope {
   public:
    explicit Scope(RenderBuffer& buffer)
        : buffer_(buffer), text_(buffer.depth_++ == 0 ? buffer.text_ : nested_) {
      text_.clear();
    }
    ~Scope() { --buffer_.depth_; }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

    std::u16string& text() { return text_; }

   private:
    RenderBuffer& buffer_;
    std::u16string nested_;
    std::u16string& text_;
  };

 private:
  std::u16string text_;
  int depth_ = 0;
};

}  // namespace quil::logging
