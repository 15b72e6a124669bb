#pragma once
// A text that should be a number or a Boolean is not one. Shared by every
// parser (launcher.conf values, HTTP header values): include this header
// rather than declaring the class again, or the two declarations collide.

#include "platform/exception.h"

namespace kiv {

KIV_DECLARE_EXCEPTION(EConvertError, Exception);

}  // namespace kiv
