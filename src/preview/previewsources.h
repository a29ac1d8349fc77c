// Where a document's preview comes from, by what its file holds, and the renderers
// of each source. Each renderer reads at most what the preview needs (a picture is
// decoded at the size shown, never whole; a PDF renders its first page alone) and
// may run on any thread. Each answers a null image when it cannot make a preview.
#pragma once

#include <QImage>
#include <QSize>
#include <string>

enum class PreviewSource {
  Pdf,        // page one, through Poppler
  Picture,    // anything QImageReader reads
  Thumbnail,  // an Office Open XML or OpenDocument file: the thumbnail it carries
  Text,       // plain text: its first lines
  Office,     // other office files: converted to PDF by LibreOffice (officeconverter.h)
  None,       // the type's icon stands in
};

// By the file's MIME type (its content, then its name). A .docx or .odt is Thumbnail:
// when it carries none, the caller turns to Office.
PreviewSource PreviewSourceOf(const std::string& path);

// Page one of the PDF, fit into box.
QImage RenderPdfFirstPage(const std::string& path, QSize box);
// The picture decoded at the size that fits into box (turned as its EXIF says).
QImage RenderPicture(const std::string& path, QSize box);
// The thumbnail an Office Open XML (docProps/thumbnail.*) or OpenDocument
// (Thumbnails/thumbnail.png) file carries, as it is stored.
QImage EmbeddedThumbnail(const std::string& path);
// The first lines of a text file (UTF-8, UTF-16 with its mark, else GB18030) drawn
// as a page that fits into box.
QImage RenderTextStart(const std::string& path, QSize box);
