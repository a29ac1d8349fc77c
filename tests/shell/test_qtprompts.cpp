// The Qt side of the prompts seam: the program's file filters in Qt's form, and
// the program's dialogs behind the seam.
#include <gtest/gtest.h>

#include "shell/qtprompts.h"

namespace {

TEST(QtFileFilter, TurnsTheProgramsFilterIntoQts) {
  struct Case {
    std::string program;
    bool anyCase;
    QStringList qt;
  };
  const std::vector<Case> cases = {
      {"信息库文件(*.xxk)|*.xxk", false, {"信息库文件(*.xxk) (*.xxk)"}},
      {"Word和Excel文档(*.doc;*.xls)|*.doc;*.xls|Word文档(*.doc)|*.doc|Excel文档(*.xls)|*.xls",
       false,
       {"Word和Excel文档(*.doc;*.xls) (*.doc *.xls)", "Word文档(*.doc) (*.doc)", "Excel文档(*.xls) (*.xls)"}},
      {"所有文件|*", false, {"所有文件 (*)"}},
      {"只有说明", false, {"只有说明 (*)"}},
      {"所有支持的文档|*.doc;*.pdf|所有文件 (*)|*",
       true,
       {"所有支持的文档 (*.[dD][oO][cC] *.[pP][dD][fF])", "所有文件 (*) (*)"}},
  };
  for (const Case& c : cases) EXPECT_EQ(QtNameFilters(c.program, c.anyCase), c.qt) << c.program;
  EXPECT_EQ(FilterDescriptions("所有支持的文档|*.doc|所有文件 (*)|*"), QStringList({"所有支持的文档", "所有文件 (*)"}));
}

// A document that is not there is never handed to the desktop.
TEST(QtPromptsOpenDocument, AMissingFileFails) {
  QtPrompts seam;
  EXPECT_FALSE(seam.OpenDocument("/nonexistent/扫描_3.pdf", "application/pdf"));
  EXPECT_FALSE(seam.OpenDocument("", "application/octet-stream"));
}

}  // namespace
