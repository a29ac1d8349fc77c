// The Qt side of the prompts seam: the program's file filters in Qt's form, and
// the program's dialogs behind the seam.
#include <gtest/gtest.h>

#include "shell/qtprompts.h"

namespace {

TEST(QtFileFilter, TurnsTheProgramsFilterIntoQts) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"信息库文件(*.xxk)|*.xxk", "信息库文件(*.xxk)"},
      {"Word和Excel文档(*.doc;*.xls)|*.doc;*.xls|Word文档(*.doc)|*.doc|Excel文档(*.xls)|*.xls",
       "Word和Excel文档(*.doc *.xls);;Word文档(*.doc);;Excel文档(*.xls)"},
      {"所有文件|*", "所有文件(*)"},
      {"Word文档 (*.doc)|*.doc;*.DOC", "Word文档(*.doc *.DOC)"},
      {"只有说明", "只有说明(*)"},
  };
  for (const auto& [program, qt] : cases) EXPECT_EQ(QtFileFilter(program), qt) << program;
}

}  // namespace
