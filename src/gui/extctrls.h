#pragma once
// Panel and picture box.

#include <optional>

#include "gui/control.h"
#include "gui/picture.h"

namespace kiv {

// A plain container with its own background colour (Color).
class TPanel : public TWinControl {
 public:
  TPanel(TWinControl* parent, std::string name) : TWinControl(TControlKind::Panel, parent, std::move(name)) {}
};

// Shows a picture at its top-left corner at its natural size (never
// stretched, cut at the control's bounds), alpha-blended over the parent's
// background. Without a picture it shows nothing (the parent's background).
class TImage : public TControl {
 public:
  TImage(TWinControl* parent, std::string name) : TControl(TControlKind::Image, parent, std::move(name)) {}

  // Null when no picture is assigned.
  const TPicture* Picture() const { return picture_ ? &*picture_ : nullptr; }
  // Takes a copy; null clears the picture.
  void SetPicture(const TPicture* picture);

 private:
  std::optional<TPicture> picture_;
};

}  // namespace kiv
