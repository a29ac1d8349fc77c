// Shared pieces of the store tests: a temporary folder, files read and written
// whole, a compressed store file around a stream, and a store UI that records
// what was asked and answers the password prompt from a script.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "store/storefile.h"

class TempDir {
 public:
  TempDir();
  ~TempDir();
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  const std::filesystem::path& dir() const { return dir_; }
  std::vector<std::string> Entries() const;  // names of the folder's entries, sorted

 private:
  std::filesystem::path dir_;
};

std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);
// The store-file form of a stream: 4-byte size prefix, zlib level 1.
std::string Compress(const std::string& stream);
// The object stream inside a compressed store file.
std::string Inflate(const std::string& file);

class RecordingStoreUi : public StoreUi {
 public:
  RecordingStoreUi() { SetStoreUi(this); }
  ~RecordingStoreUi() override { SetStoreUi(nullptr); }

  // Answers of the password prompt, in order: the typed text, or nullopt for Cancel.
  std::deque<std::optional<std::string>> answers;
  std::vector<std::string> events;  // "begin <max> <label>", "label <l>", "show", "step", "end", "ask", "wrong"
  int steps = 0;
  int maximum = 0;

  void ProgressBegin(const std::string& label, int max) override;
  void ProgressLabel(const std::string& label) override { events.push_back("label " + label); }
  void ProgressShow() override { events.push_back("show"); }
  void ProgressStep() override;
  void ProgressEnd() override { events.push_back("end"); }
  bool AskPassword(std::string& typed) override;
  void WrongPassword() override { events.push_back("wrong"); }
  int Count(const std::string& event) const;
};
