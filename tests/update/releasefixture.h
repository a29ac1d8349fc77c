// Folders for the update tests, made fresh in a temporary folder: an application
// folder ("app/", with its "Pirel.ini" pointing at the test's server and key), the
// server's release folder ("server/DeRari/Varnel/") and a folder outside both.
#pragma once

#include <map>
#include <set>
#include <string>

#include "testfiles.h"
#include "update/releasekey.h"

// A version newer than the running one, and the lines that name it in a list.
inline const char* const kNextVersion = "V4.3";
inline const char* const kNextVersionLines = "[SoftAtt]\nVer=V4.3\n";

class ReleaseFixture {
 public:
  ReleaseFixture();
  ReleaseFixture(const ReleaseFixture&) = delete;
  ReleaseFixture& operator=(const ReleaseFixture&) = delete;

  std::string root;        // the temporary folder, with a trailing "/"
  std::string app;         // root + "app/"
  std::string serverRoot;  // root + "server/", what the web server serves
  std::string release;     // serverRoot + "DeRari/Varnel/"
  std::string outside;     // root + "outside/"
  ReleaseKeyPair key;      // the test's own release key

  // "Pirel.ini" of the application folder: [Update] Server= and PublicKey= (this key).
  void PointAppAt(const std::string& serverBase) const;
  // The server's "Ver.txt" with [SoftAtt] Ver=version.
  void PublishVersion(const std::string& version) const;
  // Writes the files into the release folder (programs among them runnable), a
  // "Ver.txt" naming version and an "Update.txt" with the two lists, then signs it
  // with key (version, hashes, run bits and signature).
  void PublishRelease(const std::map<std::string, std::string>& files, const std::string& deleteList,
                      const std::string& updateList, const std::set<std::string>& programs = {},
                      const std::string& version = kNextVersion) const;
  // An "Update.txt" of exactly this text and its signature by key, hashes untouched.
  void PublishSignedList(const std::string& list) const;
  // The update list as the update check leaves it: the server's copied into app.
  void CopyListToApp() const;

 private:
  TempDir dir_;  // removed with everything in it, read-only parts included
};
