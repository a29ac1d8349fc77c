// The blank templates copied for new blank documents are real Word 97-2003 and
// Excel 97-2003 files (compound files holding the main stream of their kind) and
// real Office Open XML files (zip packages holding the main part of their kind).
#include <gtest/gtest.h>

#include <string>

#include "testfiles.h"

namespace {

// A blank template as it ships.
std::string TemplateBytes(const std::string& file) {
  return ReadFile(std::string(PELLICO_SOURCE_DIR) + "/assets/SysFile/" + file);
}

// A stream name as the compound file's directory stores it: UTF-16LE.
std::string Utf16(const std::string& ascii) {
  std::string out;
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

}  // namespace

TEST(BlankTemplates, AreCompoundFilesWithTheirMainStream) {
  const std::string signature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  struct Case {
    const char* file;
    const char* stream;
  } cases[] = {{"Blank.doc", "WordDocument"}, {"Blank.xls", "Workbook"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string bytes = TemplateBytes(c.file);
    ASSERT_GE(bytes.size(), 512u) << "a compound file has at least its 512-byte header";
    EXPECT_EQ(bytes.substr(0, 8), signature);
    EXPECT_EQ(bytes.size() % 512, 0u);
    EXPECT_NE(bytes.find(Utf16(c.stream)), std::string::npos);
  }
}

TEST(BlankTemplates, OfficeOpenXmlOnesArePackagesWithTheirMainPart) {
  struct Case {
    const char* file;
    const char* part;
  } cases[] = {{"Blank.docx", "word/document.xml"}, {"Blank.xlsx", "xl/workbook.xml"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string bytes = TemplateBytes(c.file);
    EXPECT_EQ(bytes.substr(0, 4), std::string("PK\x03\x04", 4));
    EXPECT_NE(bytes.find("[Content_Types].xml"), std::string::npos);
    EXPECT_NE(bytes.find(c.part), std::string::npos);
  }
}
