// Documents copied out of the open library under their own names: the record's
// name and its kind's extension, the id dropped.
#pragma once

#include <string>
#include <vector>

#include "store/records.h"

class Library;

// Mc + the extension of its file.
std::string ExportName(const TCodeOb& record);

// Copies one document's file to target. False when it has no file or the copy failed.
bool ExportDocument(const Library& lib, const TCodeOb& record, const std::string& target);

// Copies each document into folder under its export name, asking before it
// replaces a file there (No skips that document). Stops at the first failure, with a message.
void ExportDocuments(const Library& lib, const std::vector<const TCodeOb*>& records, const std::string& folder);
