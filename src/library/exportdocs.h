// Documents copied out of the open library under their own names: the record's
// name and its kind's extension, the id dropped.
#pragma once

#include <string>
#include <vector>

#include "store/records.h"

class Library;

// Mc + the extension of its file.
std::string ExportName(const TCodeOb& record);

// Copies one document's file to target. False when it has no file or the copy failed;
// why then says what failed, with the path and the reason.
bool ExportDocument(const Library& lib, const TCodeOb& record, const std::string& target, std::string* why = nullptr);

// Copies each document into folder under its export name, asking before it
// replaces a file there (No skips that document). A document that cannot be copied
// does not stop the rest; one message at the end lists each with its reason.
void ExportDocuments(const Library& lib, const std::vector<const TCodeOb*>& records, const std::string& folder);
