// The pictures of ImgTree, drawn by the program: 0 a house, 1 a small tree, 2 a
// closed blue folder, 3 an open yellow folder, 4 a yellow page, 5 a plain white
// page, 6 a blue letter W, 7 a green letter X, 8 a page with a tick, 9 an up arrow,
// 10 a down arrow.
#pragma once

#include <QIcon>
#include <vector>

std::vector<QIcon> MakeTreeImages();
