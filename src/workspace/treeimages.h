// The pictures of the library trees (ImgTree). Twelve are drawn by the program: 0 a
// house, 1 a small tree, 2 a closed blue folder, 3 an open yellow folder, 4 a yellow
// page, 5 a plain white page, 6 a blue letter W, 7 a green letter X, 8 a page with a
// tick, 9 an up arrow, 10 a down arrow, 11 a warning triangle (a document whose file
// is missing). After them come the icon theme's pictures of the other document types
// shown so far.
#pragma once

#include <QIcon>
#include <map>
#include <string>
#include <vector>

#include "store/records.h"

// Picture indices of the drawn pictures.
enum TreeImage : int {
  kImgRoot = 0,
  kImgRootSelected = 1,
  kImgFolder = 2,
  kImgFolderSelected = 3,
  kImgPlainPage = 5,
  kImgWord = 6,
  kImgExcel = 7,
  kImgDocSelected = 8,
  kImgMissingFile = 11,
  kImgFirstThemed = 12  // the first of the icon theme's pictures
};

class TreeImages {
 public:
  TreeImages();

  // The picture of a node of that kind whose record's Text is text: the folder for
  // folders, the W for Word's formats (.doc, .docx, .docm, .dot, .dotx, .dotm), the X
  // for Excel's (.xls, .xlsx, .xlsm, .xlsb, .xlt, .xltx, .xltm); for documents of
  // other extensions the icon theme's picture for their type (added when first
  // needed), or the plain page when the theme has none.
  int IndexOf(TDocType kind, const std::string& text);
  const QIcon& Icon(int index) const { return pictures_[static_cast<size_t>(index)]; }
  // Every picture so far; the trees read it by index.
  const std::vector<QIcon>& All() const { return pictures_; }

 private:
  std::vector<QIcon> pictures_;
  std::map<std::string, int> typeImages_;  // extension -> index
};
