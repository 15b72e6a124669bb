/*
 * On POSIX the apartment guard is empty: making and destroying it do nothing.
 */
#include "platform/comapartment.h"

namespace kiv {

TComApartment::TComApartment() = default;
TComApartment::~TComApartment() = default;

}  // namespace kiv
