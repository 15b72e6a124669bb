/*
 * Keeps the progress bar's range and position consistent and maintains the page control's list of
 * tab sheets. Each sheet registers itself on construction and unregisters on destruction, and the
 * active index keeps pointing at the same page.
 */
#include "gui/comctrls.h"

#include <algorithm>

namespace kiv {

void TProgressBar::SetRange(int min, int max) {
  // An inverted range collapses to min: SetRange(10, 5) gives the range [10, 10].
  if (max < min) max = min;
  if (min == min_ && max == max_) return;
  min_ = min;
  max_ = max;
  Changed(TChange::Range);
  // Re-clamps the old position into the new range: at position 80 in 0..100, SetRange(0, 50) moves
  // it to 50.
  SetPosition(position_);
}

void TProgressBar::SetPosition(int position) {
  position = std::clamp(position, min_, max_);
  if (position == position_) return;
  position_ = position;
  Changed(TChange::Position);
}

void TProgressBar::SetSmooth(bool smooth) {
  if (smooth == smooth_) return;
  smooth_ = smooth;
  Changed(TChange::Smooth);
}

TTabSheet::TTabSheet(TPageControl* pageControl, std::string name)
    : TWinControl(TControlKind::TabSheet, pageControl, std::move(name)),
      pageIndex_(static_cast<int>(pageControl->pages_.size())) {
  pageControl->pages_.push_back(this);
  SetBoundsRaw(0, 0, pageControl->Width(), pageControl->Height());
  SetVisible(false);
}

TTabSheet::~TTabSheet() {
  if (auto* pc = static_cast<TPageControl*>(Parent())) {
    auto& pages = pc->pages_;
    for (std::size_t i = 0; i < pages.size(); ++i) {
      if (pages[i] != this) continue;
      pages.erase(pages.begin() + static_cast<std::ptrdiff_t>(i));
      // Removing the active page leaves no page active; removing an earlier page shifts active_
      // down by one.
      if (pc->active_ == static_cast<int>(i))
        pc->active_ = -1;
      else if (pc->active_ > static_cast<int>(i))
        --pc->active_;
      break;
    }
  }
}

void TPageControl::SetBounds(int left, int top, int width, int height) {
  TWinControl::SetBounds(left, top, width, height);
  for (TTabSheet* page : pages_) page->SetBounds(0, 0, width, height);
}

void TPageControl::SetActivePageIndex(int index) {
  if (index < 0 || index >= PageCount() || index == active_) return;
  const int previous = active_;
  active_ = index;
  if (previous >= 0) pages_[previous]->SetVisible(false);
  TTabSheet* page = pages_[index];
  page->SetVisible(true);
  if (page->OnShow) page->OnShow(*page);
}

}  // namespace kiv
