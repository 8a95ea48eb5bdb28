/*
 * Turns a Doc tree into text and decides for each group whether its optional breaks print flat or
 * as new lines. Pending nodes wait on an explicit stack with their indentation level and mode;
 * each step pops one, then writes text or pushes its children. At a group, the printer measures
 * the flat content together with what is still pending on that line, and breaks the group if the
 * width would be exceeded. Output and column carry over between calls to add, and finish moves the
 * text out, so it must come last.
 */
#include "vlog_formatter/internal/printer.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "support/unicode.h"

namespace vlog_formatter::printer {

using doc::Doc;
using doc::KindId;

class Printer::Impl {
 public:
  Impl(std::uint32_t width, std::uint32_t indent_width) : width_(width), indent_width_(indent_width) {}

  // The document starts at level 0 in broken mode, so breaks outside any group become new lines.
  // The stack is empty again on return, which means a group at the end of one document is measured
  // without regard to the next one added.
  void add(const Doc& d) {
    stack_.push_back({0, false, &d});
    while (!stack_.empty()) {
      // Copied before the pop, because step pushes onto the same vector and could overwrite or
      // move the entry.
      Entry e = stack_.back();
      stack_.pop_back();
      step(e);
    }
  }

  // The view points into the output buffer, so a later add or finish can invalidate it.
  std::string_view text() const { return out_; }

  void reserve(std::size_t bytes) { out_.reserve(bytes); }

  // Leaves exactly one newline at the end, even for an empty document, whose result is "\n".
  std::string finish() {
    std::size_t n = out_.size();
    while (n > 0 && (out_[n - 1] == ' ' || out_[n - 1] == '\n')) --n;
    out_.resize(n);
    out_ += '\n';
    return std::move(out_);
  }

 private:
  struct Entry {
    std::uint32_t level;
    bool flat;
    const Doc* doc;
  };

  // Continue means there is room left and no line break yet, Fits that a break came before the
  // width ran out, Fails that the width was exceeded.
  enum class Outcome { Continue, Fits, Fails };

  void step(const Entry& e) {
    const Doc& d = *e.doc;
    switch (d.id()) {
      case KindId::Text:
        out_ += std::get<doc::kind::Text>(d.kind).text;
        column_ += d.flat.width;
        break;
      case KindId::MultiLineText:
        append(std::get<doc::kind::MultiLineText>(d.kind).text);
        break;
      case KindId::Line:
        if (e.flat) {
          out_ += ' ';
          ++column_;
        } else {
          new_line(e.level);
        }
        break;
      case KindId::SoftLine:
        if (!e.flat) new_line(e.level);
        break;
      case KindId::HardLine:
        new_line(e.level);
        break;
      case KindId::BlankLine:
        // Needed before the extra newline, or the line just ended would keep its trailing blanks.
        trim_spaces();
        out_ += '\n';
        new_line(e.level);
        break;
      case KindId::Group:
        // A group ignores the mode it was reached in and measures itself, so it can print flat
        // inside a broken parent.
        push_children(d, e.level, fits(d));
        break;
      case KindId::Indent:
        push_children(d, e.level + 1, e.flat);
        break;
      case KindId::Concat:
        push_children(d, e.level, e.flat);
        break;
      case KindId::IfBreak:
        if (!e.flat) append(std::get<doc::kind::IfBreak>(d.kind).text);
        break;
      case KindId::Raw: {
        // Removes the indentation new_line has just written, so raw text begins at column 0. The
        // column below counts only the raw text and so relies on it starting a line.
        trim_spaces();
        std::string_view t = std::get<doc::kind::Raw>(d.kind).text;
        out_ += t;
        std::size_t nl = t.rfind('\n');
        column_ = doc::char_count(nl == std::string_view::npos ? t : t.substr(nl + 1));
        break;
      }
      case KindId::HangingText:
        hanging(std::get<doc::kind::HangingText>(d.kind), e.level);
        break;
    }
  }

  // The first line where the printer stands; every later line at the
  // column its blanks past `drop` put it relative to the first line, or at
  // the indentation of `level` when it has fewer blanks than that.
  void hanging(const doc::kind::HangingText& h, std::uint32_t level) {
    const std::uint32_t first_column = column_;
    std::string_view t = h.text;
    std::size_t nl = t.find('\n');
    append(support::trim_end(t.substr(0, nl)));
    while (nl != std::string_view::npos) {
      const std::size_t at = nl + 1;
      nl = t.find('\n', at);
      std::string_view line = t.substr(at, nl == std::string_view::npos ? std::string_view::npos : nl - at);
      std::uint32_t blanks = 0;
      while (blanks < line.size() && (line[blanks] == ' ' || line[blanks] == '\t')) ++blanks;
      line = support::trim_end(line.substr(blanks));
      new_line(level);
      if (blanks >= h.drop && !line.empty()) {
        // With first_column 10 and drop 4, a line with 6 blanks lands at column 12. A line with 3
        // blanks stays at the level's indentation, which is also the least any line gets.
        const std::uint32_t column = first_column + (blanks - h.drop);
        if (column > column_) out_.append(column - column_, ' ');
        column_ = std::max(column_, column);
      }
      append(line);
    }
  }

  void push_children(const Doc& d, std::uint32_t level, bool flat) {
    doc::List<const Doc*> children = d.children();
    // Pushed in reverse so that the first child is popped first. fits relies on the same order
    // when it reads the stack from the top down.
    for (std::uint32_t i = children.size(); i > 0; --i) stack_.push_back({level, flat, children[i - 1]});
  }

  void append(std::string_view t) {
    out_ += t;
    std::size_t nl = t.rfind('\n');
    if (nl == std::string_view::npos) {
      column_ += doc::char_count(t);
    } else {
      column_ = doc::char_count(t.substr(nl + 1));
    }
  }

  // Does not touch column_, so callers must set the column themselves afterwards.
  void trim_spaces() {
    std::size_t n = out_.size();
    while (n > 0 && out_[n - 1] == ' ') --n;
    out_.resize(n);
  }

  void new_line(std::uint32_t level) {
    trim_spaces();
    out_ += '\n';
    column_ = level * indent_width_;
    out_.append(column_, ' ');
  }

  // True when the group prints flat: its flat content and what follows it on
  // the print stack, up to the first line break, stay within the width.
  bool fits(const Doc& group) {
    if (group.hard) return false;
    // Signed arithmetic, since the column may already be past the width: width 100 at column 104
    // gives -4, where an unsigned value would wrap to a huge one.
    std::int64_t remaining = static_cast<std::int64_t>(width_) - column_;
    if (remaining < 0) return false;
    Outcome o = apply(group.flat, remaining);
    // The group itself is already off the stack, so this sees only what follows it. At column 96
    // of 100, "f(a)" leaves 0, and a pending ";" then makes the group break.
    for (std::size_t i = stack_.size(); o == Outcome::Continue && i > 0; --i) {
      o = measure(*stack_[i - 1].doc, stack_[i - 1].flat, remaining);
    }
    return o != Outcome::Fails;
  }

  // The flat form of a node without hard lines, measured from `remaining`.
  Outcome apply(const doc::Measure& m, std::int64_t& remaining) const {
    if (!m.newline) {
      remaining -= m.width;
      return remaining < 0 ? Outcome::Fails : Outcome::Continue;
    }
    // Text with newlines has its first line checked against the room left and its inner lines
    // against the full width; its last line sets the room for what follows.
    if (m.first > remaining || m.inner > width_) return Outcome::Fails;
    remaining = static_cast<std::int64_t>(width_) - m.last;
    return remaining < 0 ? Outcome::Fails : Outcome::Continue;
  }

  // One pending node in its mode, up to its first line break. Nodes whose
  // broken form equals their flat one are taken whole from their measure;
  // only the others are descended, with a cursor stack reused across groups.
  Outcome measure(const Doc& d, bool flat, std::int64_t& remaining) {
    // An early return leaves cursors behind from the previous call.
    cursor_.clear();
    Outcome first = measure_one(d, flat, remaining);
    if (first != Outcome::Continue) return first;
    while (!cursor_.empty()) {
      Cursor& top = cursor_.back();
      doc::List<const Doc*> children = top.doc->children();
      if (top.next == children.size()) {
        cursor_.pop_back();
        continue;
      }
      // The index must advance before measure_one, which may push a cursor and so invalidate
      // `top`.
      const Doc& c = *children[top.next++];
      Outcome o = measure_one(c, top.flat, remaining);
      if (o != Outcome::Continue) return o;
    }
    return Outcome::Continue;
  }

  // One child met while descending: leaves are measured, parents pushed.
  Outcome measure_one(const Doc& c, bool flat, std::int64_t& remaining) {
    switch (c.id()) {
      case KindId::Line:
      case KindId::SoftLine:
        if (!flat) return Outcome::Fits;
        return apply(c.flat, remaining);
      case KindId::HardLine:
      case KindId::BlankLine:
      case KindId::Raw:
        return Outcome::Fits;
      case KindId::HangingText:  // its first line, then a line break
        remaining -= c.flat.width;
        return remaining < 0 ? Outcome::Fails : Outcome::Fits;
      case KindId::IfBreak:
        if (flat) return Outcome::Continue;
        remaining -= doc::char_count(std::get<doc::kind::IfBreak>(c.kind).text);
        return remaining < 0 ? Outcome::Fails : Outcome::Continue;
      case KindId::Group:
        // A group still to come counts with its full flat width although it could break itself, so
        // the earlier group gives way first.
        flat = !c.hard;
        [[fallthrough]];
      case KindId::Indent:
      case KindId::Concat:
        // A node with a hard line must be descended to find how much precedes that line.
        if (!c.hard && (flat || !c.soft)) return apply(c.flat, remaining);
        cursor_.push_back({&c, flat, 0});
        return Outcome::Continue;
      case KindId::Text:
      case KindId::MultiLineText:
        return apply(c.flat, remaining);
    }
    return Outcome::Continue;
  }

  struct Cursor {
    const Doc* doc;
    bool flat;
    std::uint32_t next;
  };

  std::uint32_t width_;
  std::uint32_t indent_width_;
  std::uint32_t column_ = 0;
  std::string out_;
  std::vector<Entry> stack_;
  std::vector<Cursor> cursor_;
};

Printer::Printer(std::uint32_t width, std::uint32_t indent_width)
    : impl_(std::make_unique<Impl>(width, indent_width)) {}

// Defined here because destroying the unique_ptr needs the complete Impl.
Printer::~Printer() = default;

void Printer::reserve(std::size_t bytes) { impl_->reserve(bytes); }

void Printer::add(const doc::Doc& d) { impl_->add(d); }

std::string_view Printer::text() const { return impl_->text(); }

std::string Printer::finish() && { return impl_->finish(); }

std::string print(const doc::Doc& root, std::uint32_t width, std::uint32_t indent_width) {
  Printer p(width, indent_width);
  p.add(root);
  return std::move(p).finish();
}

}  // namespace vlog_formatter::printer
