// Small store files crafted to blow up a load: their streams expand into a field
// table without end, one text of hundreds of megabytes, or records of four bytes
// without number. Made by the tool tests (which load them under limits) and by the
// store benchmark (which measures those loads).
#pragma once

#include <string>
#include <vector>

struct HostileFile {
  const char* kind;
  std::string bytes;    // the whole file
  const char* refusal;  // part of the message that refuses it
};

// The three kinds, each a stream of about streamBytes compressed at level 1 as the
// system writes its files, and the first again compressed further than level 1 can.
std::vector<HostileFile> HostileFiles(size_t streamBytes);
