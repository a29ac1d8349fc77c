// Colours fixed for a light background stay readable on a dark palette too.
#include <gtest/gtest.h>

#include "shell/readablecolor.h"

namespace {

TEST(ReadableColor, KeepsAReadableColourAndShiftsAnUnreadableOneJustEnough) {
  struct Case {
    QColor wanted, background;
    bool kept;
  } const cases[] = {
      {Qt::blue, Qt::white, true},                            // the classic look stays
      {QColor(128, 0, 0), QColor(240, 240, 240), true},       // the maroon hint on a light window
      {Qt::blue, QColor(42, 42, 42), false},                  // blue on a dark base
      {QColor(128, 0, 0), QColor(53, 53, 53), false},         // maroon on a dark window
      {QColor(200, 200, 200), QColor(230, 230, 230), false},  // too pale on light
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wanted.name().toStdString() + " on " + c.background.name().toStdString());
    const QColor shown = ReadableOn(c.wanted, c.background);
    EXPECT_GE(ContrastRatio(shown, c.background), 4.5);
    EXPECT_EQ(shown == c.wanted, c.kept);
  }
  EXPECT_NEAR(ContrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
  EXPECT_NEAR(ContrastRatio(Qt::gray, Qt::gray), 1.0, 1e-9);
}

}  // namespace
