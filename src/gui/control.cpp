/*
 * Implements the control tree. Each control links itself into its parent's children_ at
 * construction and unlinks at destruction. Each setter stores only a changed value, then notifies
 * the peer through Changed. Effective visibility and enabled state walk up the parent_ chain.
 * Resizing a TWinControl re-anchors its children by the client-size change.
 */
#include "gui/control.h"

#include <algorithm>

#include "gui/form.h"

namespace kiv {
namespace {

bool TakesFocus(TControlKind kind) {
  switch (kind) {
    case TControlKind::Edit:
    case TControlKind::Memo:
    case TControlKind::Button:
    case TControlKind::RadioButton:
    case TControlKind::CheckBox:
      return true;
    default:
      return false;
  }
}

}  // namespace

TControl::TControl(TControlKind kind, TWinControl* parent, std::string name)
    : kind_(kind), parent_(parent), name_(std::move(name)), tabStop_(TakesFocus(kind)) {
  if (parent_) parent_->children_.push_back(this);
}

TControl::~TControl() {
  peer_.reset();
  if (parent_) {
    // Clears the form's ActiveControl if it points here, so no dangling focus pointer remains.
    if (TForm* form = ParentForm()) form->ControlDestroyed(this);
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
}

TForm* TControl::ParentForm() {
  TControl* c = this;
  while (c->parent_) c = c->parent_;
  // Null when the root is not a form, e.g. a control whose parent was destroyed first and cut its
  // parent_ to null.
  return c->kind_ == TControlKind::Form ? static_cast<TForm*>(c) : nullptr;
}

void TControl::SetBoundsRaw(int left, int top, int width, int height) {
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
}

void TControl::SetBounds(int left, int top, int width, int height) {
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  SetBoundsRaw(left, top, width, height);
  Changed(TChange::Bounds);
}

void TControl::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  Changed(TChange::Visible);
}

bool TControl::IsShowing() const {
  // Any hidden ancestor hides this control, so a hidden tab sheet hides all its children.
  for (const TControl* c = this; c; c = c->parent_) {
    if (!c->visible_) return false;
  }
  return true;
}

void TControl::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Changed(TChange::Enabled);
}

bool TControl::IsEnabled() const {
  for (const TControl* c = this; c; c = c->parent_) {
    if (!c->enabled_) return false;
  }
  return true;
}

void TControl::SetText(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  Changed(TChange::Text);
}

void TControl::SetFont(const TFont& font) {
  if (font == font_) return;
  font_ = font;
  Changed(TChange::Font);
}

void TControl::SetColor(TColor color) {
  if (color == color_) return;
  color_ = color;
  Changed(TChange::Color);
}

void TControl::SetTabOrder(int order) {
  if (order == tabOrder_) return;
  tabOrder_ = order;
  Changed(TChange::TabOrder);
}

void TControl::SetTabStop(bool stop) {
  if (stop == tabStop_) return;
  tabStop_ = stop;
  // TabStop changes are reported with TChange::TabOrder, the same kind as order changes.
  Changed(TChange::TabOrder);
}

void TControl::SetFocus() {
  if (TForm* form = ParentForm()) form->SetActiveControl(this);
}

bool TControl::Focused() {
  TForm* form = ParentForm();
  return form && form->ActiveControl() == this;
}

bool TControl::CanFocus() const { return TakesFocus(kind_) && IsShowing() && IsEnabled(); }

void TControl::CreatePeerTree() {
  // Existing peers are kept, so calling this again only fills in controls added since.
  if (!peer_) peer_ = backend::CreatePeer(*this);
  if (auto* w = dynamic_cast<TWinControl*>(this)) {
    // Copy: a peer may not add controls, but stay safe if one does.
    const std::vector<TControl*> children = w->children_;
    for (TControl* c : children) c->CreatePeerTree();
  }
}

void TControl::DestroyPeerTree() {
  if (auto* w = dynamic_cast<TWinControl*>(this)) {
    for (TControl* c : w->children_) c->DestroyPeerTree();
  }
  peer_.reset();
}

TWinControl::TWinControl(TControlKind kind, TWinControl* parent, std::string name)
    : TControl(kind, parent, std::move(name)) {}

TWinControl::~TWinControl() {
  DestroyPeerTree();
  // Children still alive (declared before their parent) lose their parent.
  // A form is past its TForm part here: it has nothing left to be told.
  TForm* form = Kind() == TControlKind::Form ? nullptr : ParentForm();
  // Walks all descendants, not only direct children, so the form forgets any of them that was its
  // ActiveControl before they lose their path to it.
  std::vector<TControl*> stack = children_;
  while (!stack.empty()) {
    TControl* c = stack.back();
    stack.pop_back();
    if (form) form->ControlDestroyed(c);
    if (auto* w = dynamic_cast<TWinControl*>(c)) stack.insert(stack.end(), w->children_.begin(), w->children_.end());
  }
  // Only direct children are detached; deeper ones keep their parent, which still exists.
  for (TControl* c : children_) c->parent_ = nullptr;
  children_.clear();
}

void TWinControl::SetBounds(int left, int top, int width, int height) {
  // Client sizes are compared, not outer sizes, so a move alone does not touch the children.
  const TSize before = ClientSize();
  TControl::SetBounds(left, top, width, height);
  const TSize after = ClientSize();
  if (after.Width != before.Width || after.Height != before.Height) {
    ApplyAnchors(after.Width - before.Width, after.Height - before.Height);
  }
}

void TWinControl::ApplyAnchors(int dw, int dh) {
  for (TControl* c : children_) {
    int l = c->Left(), t = c->Top(), w = c->Width(), h = c->Height();
    const TAnchors a = c->Anchors();
    // Right without left moves the child; left and right together stretch it. Example: width 100
    // to 150 gives dw = 50; a left+right child widens by 50, a right-only child moves 50 right.
    if (a & akRight) {
      if (a & akLeft) {
        w += dw;
      } else {
        l += dw;
      }
    }
    if (a & akBottom) {
      if (a & akTop) {
        h += dh;
      } else {
        t += dh;
      }
    }
    // Sizes are floored at zero when shrinking; positions are not.
    c->SetBounds(l, t, std::max(w, 0), std::max(h, 0));
  }
}

}  // namespace kiv
