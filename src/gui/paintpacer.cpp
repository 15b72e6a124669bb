#include "gui/paintpacer.h"

#include <utility>

#include "gui/application.h"

namespace kiv {

TPaintPacer::TPaintPacer(std::function<void()> paint) : paint_(std::move(paint)) {}

void TPaintPacer::Changed() {
  pending_ = true;
  const auto now = Clock();
  if (painted_ && now - last_ < Interval) return;
  last_ = now;
  Paint();
}

void TPaintPacer::Flush() {
  if (pending_) {
    last_ = Clock();
    Paint();
  } else {
    Application().ProcessMessages();
  }
}

void TPaintPacer::Paint() {
  pending_ = false;
  painted_ = true;
  ++paints_;
  if (paint_) paint_();
  // The messages may close the window or show another: the paint comes first.
  Application().ProcessMessages();
}

}  // namespace kiv
