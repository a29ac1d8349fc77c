// Lists and records as JSON, the form varnel-tool dumps and writes:
//   LIST: {"att": OBJ or null, "elements": [OBJ, ...]}, or null for a missing list
//   OBJ:  {"class": NAME, "fields": {PROP: VALUE, ...}}, every persisted property in order
// Values: text as a string, integer and set as an integer, floating point as a number
// ("NaN", "Infinity", "-Infinity" as strings, which no JSON number can hold),
// enumeration as its name, object list as a LIST.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "store/vrob.h"

using Json = nlohmann::ordered_json;

// Input that does not describe a list; the message names where and what.
class JsonInputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

Json ListToJson(const tvrlist* list);
Json RecordToJson(TVrOb& ob);

// The list a LIST describes (null for JSON null); `where` names it in messages.
std::unique_ptr<tvrlist> ListFromJson(const Json& j, const std::string& where);
