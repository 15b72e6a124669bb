#pragma once
// Progress bar and page control.

#include <string>
#include <vector>

#include "gui/control.h"

namespace kiv {

class TProgressBar : public TControl {
 public:
  TProgressBar(TWinControl* parent, std::string name) : TControl(TControlKind::ProgressBar, parent, std::move(name)) {}

  int Min() const { return min_; }
  int Max() const { return max_; }
  void SetRange(int min, int max);
  // Clamped to [Min, Max].
  int Position() const { return position_; }
  void SetPosition(int position);
  // Smooth bar instead of blocks.
  bool Smooth() const { return smooth_; }
  void SetSmooth(bool smooth);

 private:
  int min_ = 0;
  int max_ = 100;
  int position_ = 0;
  bool smooth_ = false;
};

class TPageControl;

// One page of a TPageControl: a container filling the page control. Its
// Visible state is managed by the page control (the active page only).
class TTabSheet : public TWinControl {
 public:
  // The page is appended to the page control's pages.
  TTabSheet(TPageControl* pageControl, std::string name);
  ~TTabSheet() override;
  int PageIndex() const { return pageIndex_; }
  // Fires when the page becomes the active page.
  TNotifyEvent OnShow;

 private:
  int pageIndex_;
};

// Pages without tabs: only the active page is visible.
class TPageControl : public TWinControl {
 public:
  TPageControl(TWinControl* parent, std::string name)
      : TWinControl(TControlKind::PageControl, parent, std::move(name)) {}

  void SetBounds(int left, int top, int width, int height) override;

  const std::vector<TTabSheet*>& Pages() const { return pages_; }
  int PageCount() const { return static_cast<int>(pages_.size()); }
  // -1 before any page was made active.
  int ActivePageIndex() const { return active_; }
  TTabSheet* ActivePage() const { return active_ < 0 ? nullptr : pages_[active_]; }
  // Hides the previous page, shows the new one, then fires its OnShow.
  // Setting the active page again does nothing. Out-of-range indexes are ignored.
  void SetActivePageIndex(int index);

 private:
  friend class TTabSheet;
  std::vector<TTabSheet*> pages_;
  int active_ = -1;
};

}  // namespace kiv
