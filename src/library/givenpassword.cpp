/*
 * Answers a store's password prompt with a password given beforehand.
 */
#include "library/givenpassword.h"

bool GivenPassword::AskPassword(std::string& typed) {
  asked = true;
  if (!password_) return false;
  typed = *password_;
  return true;
}
