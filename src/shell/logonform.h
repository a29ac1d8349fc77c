// The login at start-up: the login window TLogonFrm with three attempts.
#pragma once

enum class LoginOutcome {
  Passed,          // right password (a stored plain password is now a verifier)
  Closed,          // the window closed some other way: nothing further
  EndApplication,  // "退出" or the third wrong answer: the program ends, nothing is written
};

// Asks for the stored login password of GcAttOb (not empty) until it is right,
// the window is closed, or the attempts are used up.
LoginOutcome LoginAtStart();
