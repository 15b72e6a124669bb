/*
 * Builds the proxy window's header, the shared proxy fields and the confirm button, and routes
 * their events to the form's handlers. On create the window is centred and the fields are cleared.
 * On show the fields are enabled only when the manual proxy is chosen. Choosing the no-proxy
 * option clears and locks them, and the confirm button closes the window only once they validate.
 * The global ProxyForm points at the live window from construction to destruction.
 */
#include "proxy/proxyformunit.h"

#include "core/resources.h"

namespace kiv {

TProxyForm* ProxyForm = nullptr;

namespace {

TFont TitleFont() {
  TFont font;
  font.Name = "Sans";
  font.Height = -13;
  font.Bold = true;
  return font;
}

}  // namespace

TProxyForm::TProxyForm() : TForm("ProxyForm") {
  ProxyForm = this;
  SetCaption(sproxywindowcaption);
  SetClientSize(498, 324);
  SetBorderStyle(TBorderStyle::bsSizeable);
  SetBorderIcons(biSystemMenu | biMinimize | biMaximize);

  InstallProxyHeaderPanel.SetBounds(0, 0, 500, 64);
  InstallProxyHeaderPanel.SetColor(clWhite);
  InstallProxyHeaderPanel.SetTabOrder(0);
  InstallProxyHeaderImage.SetBounds(432, 0, 64, 64);
  // Anchored to the right so the image follows the right edge when the sizeable window is widened.
  InstallProxyHeaderImage.SetAnchors(akTop | akRight);
  InstallProxyHeaderTitleStaticText.SetBounds(16, 10, 409, 19);
  InstallProxyHeaderTitleStaticText.SetCaption(sproxytitle);
  InstallProxyHeaderTitleStaticText.SetColor(clWhite);
  InstallProxyHeaderTitleStaticText.SetFont(TitleFont());
  InstallProxyHeaderSubTitleStaticText.SetBounds(40, 30, 385, 28);
  InstallProxyHeaderSubTitleStaticText.SetCaption(sproxysubtitle);
  InstallProxyHeaderSubTitleStaticText.SetColor(clWhite);

  ProxyFields.SemProxyRadioButton.OnClick = [this](TControl&) { SemProxyRadioButtonClick(); };
  ProxyFields.ManualProxyRadioButton.OnClick = [this](TControl&) { ManualProxyRadioButtonClick(); };

  OkButton.SetBounds(183, 280, 104, 25);
  OkButton.SetCaption(sconfirmbutton);
  OkButton.SetTabOrder(7);
  OkButton.OnClick = [this](TControl&) { OkButtonClick(); };

  OnCreate = [this](TControl&) { FormCreate(); };
  OnShow = [this](TControl&) { FormShow(); };
}

TProxyForm::~TProxyForm() {
  // Cleared only if it still points here, so destroying an older window does not erase a newer
  // one's pointer.
  if (ProxyForm == this) ProxyForm = nullptr;
}

void TProxyForm::StartProxyDetection(TProxyDetector::TDetect detect) {
  // Reset first, so the previous detection is destroyed before a new one attaches to the same
  // fields; a plain assignment would build the new one while the old still ran.
  proxyDetection_.reset();
  proxyDetection_ = std::make_unique<TProxyFieldsDetection>(ProxyFields, std::move(detect));
}

void TProxyForm::ClearFields() { ProxyFields.Clear(); }

void TProxyForm::EnableFields() { ProxyFields.Enable(); }

void TProxyForm::DisableFields() { ProxyFields.Disable(); }

bool TProxyForm::ValidateFields() { return ProxyFields.Validate(); }

void TProxyForm::FormCreate() {
  CentreOnScreen();
  ClearFields();
}

void TProxyForm::FormShow() {
  if (IsManualProxy()) {
    EnableFields();
  } else {
    DisableFields();
  }
}

void TProxyForm::SemProxyRadioButtonClick() {
  // Cleared before locking, so no manual values stay behind under the no-proxy choice.
  ClearFields();
  DisableFields();
}

void TProxyForm::ManualProxyRadioButtonClick() { EnableFields(); }

void TProxyForm::OkButtonClick() {
  // Invalid fields keep the window open.
  if (ValidateFields()) Close();
}

}  // namespace kiv
