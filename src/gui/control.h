#pragma once
// TControl, the base of every control, and TWinControl, a control that holds
// others. Controls are plain members (or unique_ptr members) of their form;
// each is given its parent at construction and registers itself there. A
// control never owns its children: the form owns them all.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/backend.h"
#include "gui/graphics.h"

namespace kiv {

class TWinControl;
class TForm;

enum class TControlKind {
  Form,
  Panel,
  Label,
  StaticText,
  Edit,
  Memo,
  Button,
  RadioButton,
  CheckBox,
  GroupBox,
  ProgressBar,
  Image,
  PageControl,
  TabSheet,
};

class TControl;
using TNotifyEvent = std::function<void(TControl& sender)>;

class TControl {
 public:
  // `parent` may be null only for forms. `name` is the component name
  // (e.g. "NextButton"), used by tests and diagnostics.
  TControl(TControlKind kind, TWinControl* parent, std::string name);
  virtual ~TControl();
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  TControlKind Kind() const { return kind_; }
  const std::string& Name() const { return name_; }
  TWinControl* Parent() const { return parent_; }
  // The form this control lies on (a form returns itself).
  TForm* ParentForm();

  // Bounds relative to the parent's client area (a form: screen position and
  // outer size; see form.h). Changing the size of a TWinControl moves or
  // stretches its children according to their anchors.
  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  virtual void SetBounds(int left, int top, int width, int height);
  void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
  void SetTop(int v) { SetBounds(left_, v, width_, height_); }
  void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
  void SetHeight(int v) { SetBounds(left_, top_, width_, v); }

  TAnchors Anchors() const { return anchors_; }
  void SetAnchors(TAnchors anchors) { anchors_ = anchors; }

  // Own visibility; IsShowing() also needs every parent visible.
  bool Visible() const { return visible_; }
  virtual void SetVisible(bool visible);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  bool IsShowing() const;

  // Own enabled state; IsEnabled() also needs every parent enabled.
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool IsEnabled() const;

  // The control's window text: the caption of labels, buttons, radio
  // buttons, check boxes, group boxes, pages and forms ("&" marks the access
  // letter where the control shows one), the text of edits and memos.
  // Backends must make it the real native window text.
  const std::string& Caption() const { return text_; }
  const std::string& Text() const { return text_; }
  void SetCaption(const std::string& text) { SetText(text); }
  virtual void SetText(const std::string& text);

  const TFont& Font() const { return font_; }
  void SetFont(const TFont& font);
  TColor Color() const { return color_; }
  void SetColor(TColor color);

  // Keyboard order among the siblings (lower first) and whether Tab stops here.
  int TabOrder() const { return tabOrder_; }
  void SetTabOrder(int order);
  bool TabStop() const { return tabStop_; }
  void SetTabStop(bool stop);

  // Gives this control the keyboard focus: it becomes its form's
  // ActiveControl (see backend.h).
  void SetFocus();
  bool Focused();
  // A kind that takes focus (edit, memo, button, radio button, check box),
  // showing and enabled.
  bool CanFocus() const;

  // Backend side.
  TNativePeer* Peer() const { return peer_.get(); }
  void CreatePeerTree();   // creates missing peers here and below
  void DestroyPeerTree();  // children's first

 protected:
  // Stores nothing: tells the peer, if any, that `what` changed.
  void Changed(TChange what) const {
    if (peer_) peer_->Changed(what);
  }
  void SetBoundsRaw(int left, int top, int width, int height);
  std::string text_;

 private:
  friend class TWinControl;
  TControlKind kind_;
  TWinControl* parent_;
  std::string name_;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  TAnchors anchors_ = akTopLeft;
  bool visible_ = true;
  bool enabled_ = true;
  TFont font_;
  TColor color_ = clDefault;
  int tabOrder_ = 0;
  bool tabStop_ = false;
  std::unique_ptr<TNativePeer> peer_;
};

class TWinControl : public TControl {
 public:
  TWinControl(TControlKind kind, TWinControl* parent, std::string name);
  ~TWinControl() override;

  void SetBounds(int left, int top, int width, int height) override;

  // Children in creation order.
  const std::vector<TControl*>& Controls() const { return children_; }
  // The size of the area children are placed in.
  virtual TSize ClientSize() const { return {Width(), Height()}; }

 protected:
  // Moves/stretches the children after this control's client area changed by (dw, dh).
  void ApplyAnchors(int dw, int dh);

 private:
  friend class TControl;
  std::vector<TControl*> children_;
};

}  // namespace kiv
