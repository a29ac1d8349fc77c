/*
 * Reads the password as one line of standard input, drops a trailing carriage return, and takes an
 * empty or absent line as no password.
 */
#include "consolestoreui.h"

#include <cstdio>
#include <iostream>

bool ConsoleStoreUi::AskPassword(std::string& typed) {
  std::string line;
  if (!std::getline(std::cin, line)) line.clear();
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.empty()) return false;
  typed = line;
  return true;
}

void ConsoleStoreUi::WrongPassword() { std::fprintf(stderr, "varnel-tool: 密码错误！\n"); }
