/*
 * Checks the class name and text given for errors: each case is rethrown from an exception_ptr and
 * caught only as std::exception, so ErrorClassName and ErrorText must find the real class
 * themselves. A standard library error is named "Exception".
 */
#include "platform/exception.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace kiv {
namespace {

KIV_DECLARE_EXCEPTION(ETestFailure, Exception);

TEST(ErrorText, OursAndALibrarys) {
  // A message with a NUL byte stays whole: the text is built from Message(), not what().
  const std::string withNul("antes\0depois", 12);
  const struct {
    const char* Name;
    std::exception_ptr Error;
    std::string ClassName;
    // The class name, one space, then the message; an empty message still leaves the trailing
    // space.
    std::string Text;
  } cases[] = {
      {"base", std::make_exception_ptr(Exception("falhou")), "Exception", "Exception falhou"},
      {"subclass", std::make_exception_ptr(ETestFailure("x y")), "ETestFailure", "ETestFailure x y"},
      {"empty message", std::make_exception_ptr(ETestFailure("")), "ETestFailure", "ETestFailure "},
      {"NUL in message", std::make_exception_ptr(ETestFailure(withNul)), "ETestFailure", "ETestFailure " + withNul},
      {"library", std::make_exception_ptr(std::runtime_error("disco cheio")), "Exception", "Exception disco cheio"},
  };
  for (const auto& c : cases) {
    try {
      // Rethrowing drops the case's static type, as in a real catch site.
      std::rethrow_exception(c.Error);
    } catch (const std::exception& e) {
      EXPECT_EQ(ErrorClassName(e), c.ClassName) << c.Name;
      EXPECT_EQ(ErrorText(e), c.Text) << c.Name;
    }
  }
}

}  // namespace
}  // namespace kiv
