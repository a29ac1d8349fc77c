// The subcommands of varnel-tool. Each receives the arguments that follow its name
// (argv[0] is the first of them) and returns the process exit code.
#pragma once

// One subcommand as the tool can list and dispatch it; run follows the convention above and
// receives only the arguments after the name.
struct ToolCommand {
  const char* name;
  const char* usage;  // the arguments, as the help shows them
  int (*run)(int argc, char** argv);
};

// Library files (librarycommands.cpp).
int RunDump(int argc, char** argv);
// Reads its JSON from a file or, given "-", from standard input, and writes OUT; --force may stand
// anywhere among the arguments and lets it write into a held folder.
int RunWrite(int argc, char** argv);
// Prints the node, folder and document counts, the deepest level and the list's counter as one
// JSON object.
int RunStat(int argc, char** argv);
// Loads IN and saves it as OUT; like write, it refuses a name no library may have and a held
// folder unless forced.
int RunCopy(int argc, char** argv);

// A library file against its document folder (checkcommands.cpp).
int RunCheck(int argc, char** argv);
// Takes --force like write; without it, a held application folder stops it with exit code 4 before
// the library is opened.
int RunRepair(int argc, char** argv);
// The exit codes this text names are kExitSound, kExitProblems, kExitFailed and kExitRefused in
// the code, so a change on either side must be made on both.
inline const char* const kCheckHelp =
    "check: LIBFILE is NAME.xxk beside its document folder NAME. Prints what it finds\n"
    "as one JSON object and exits 0 when the library is sound, 3 when it found\n"
    "problems, 1 when it cannot read the library at all, 2 without its password.\n"
    "repair: mends what check finds, keeping the file as it was beside it as\n"
    "NAME.xxk.before-repair-DATE, then prints check's report of the result.\n";

// The version history of a library's documents (versioncommands.cpp).
int RunVersions(int argc, char** argv);
int RunRestoreVersion(int argc, char** argv);
// Exit code 4 here and in the merge help is the value of kExitHeld in folderheld.h.
inline const char* const kVersionsHelp =
    "versions: prints one JSON object a line for each version of the library file\n"
    "(id 0) and of its documents, or of document ID, the newest first: id, name,\n"
    "file, version, time (local), size, sha256, source, label. The history is brought\n"
    "up to date first unless a running Varnel holds the folder. Exits 0, 1 when it\n"
    "cannot read the library or knows no such id, 2 without its password.\n"
    "restore-version: puts VERSION of document ID back as its file, what the file\n"
    "holds now kept as a version first, or writes it to PATH (also the library\n"
    "file's own, ID 0); what was written is read back and checked. Exits 0, 1 for an\n"
    "unknown id or version, 4 when a running Varnel holds the folder.\n";

// A conflict copy of a library file merged into it (mergecommands.cpp).
int RunMerge(int argc, char** argv);
inline const char* const kMergeHelp =
    "merge: COPY is a conflict copy of LIBFILE that a file synchroniser made when two\n"
    "machines changed the library apart (NAME.sync-conflict-DATE-TIME-DEVICE.xxk).\n"
    "Its changes are merged into the library node by node, three ways from the last\n"
    "save both descend from as the library's history records it (else by ids and\n"
    "names, deleting nothing); a node changed differently on both sides keeps both,\n"
    "the copy's as \"NAME (冲突副本 DEVICE)\". The library is saved, the copy kept as a\n"
    "version of the library file (ID 0) and removed. Prints one JSON object: base\n"
    "(\"history\" or \"none\"), added, changed, deleted, kept_both, renumbered. Exits 0,\n"
    "1 when the library or the copy cannot be read, 2 without the library's password,\n"
    "4 when a running Varnel holds the folder.\n";

// Search by name and content (searchcommands.cpp).
int RunSearch(int argc, char** argv);
inline const char* const kSearchHelp =
    "search: prints one JSON object a line for each node of the library whose name\n"
    "holds QUERY or, for a document, whose text holds its words, best first. The\n"
    "library's search index is brought up to date first. Exits 0 (nothing printed\n"
    "when nothing matches), 1 when it cannot read the library, 2 without its password.\n"
    "Given a DATAFOLDER in place of LIBFILE, searches every library its catalogue lists,\n"
    "one after another, adding \"library\": NAME to each object; libraries with a\n"
    "password are skipped and named on standard error.\n";

// The catalogue of a data folder (cataloguecommands.cpp).
int RunLibraries(int argc, char** argv);
// The fields named are the keys RunLibraries writes; a catalogue it cannot read is reported on
// standard error while the listing goes on.
inline const char* const kLibrariesHelp =
    "libraries: DATAFOLDER is an application folder's 信息库文件. Prints one JSON\n"
    "object a line for each library its catalogue lists, in the ledger's order:\n"
    "name, date (YYYY-MM-DDTHH:MM:SS), file and whether the file exists. A catalogue\n"
    "that cannot be read is told and listed from the library files. Exits 0, 1 when\n"
    "DATAFOLDER is not a folder.\n";

// Conflict copies left by a file synchroniser (conflictcommands.cpp).
int RunConflicts(int argc, char** argv);
// The fields named are the keys RunConflicts writes; it also exits 1 when it is not given exactly
// one argument.
inline const char* const kConflictsHelp =
    "conflicts: DATAFOLDER is an application folder's 信息库文件, kept in step between\n"
    "machines by a file synchroniser (Syncthing, Nextcloud, Dropbox, Seafile, Resilio).\n"
    "Prints one JSON object a line for each conflict copy the synchroniser left there:\n"
    "library (empty for the catalogue), kind (catalogue, library, history for the\n"
    "version history's index, document), copy and of (the file it is a copy of).\n"
    "Only reads. Exits 0, also when there are none, 1 when DATAFOLDER cannot be read.\n";

// Releases (release.cpp).
int RunKeygen(int argc, char** argv);
int RunSignRelease(int argc, char** argv);
// What sign-release takes from the folder and writes into it.
inline const char* const kSignReleaseHelp =
    "sign-release: FOLDER is the server's release folder. Its Ver.txt names the\n"
    "release's version ([SoftAtt] Ver=), its Update.txt lists the files. The version,\n"
    "each listed file's SHA-256 and whether it is a program (its owner may run it)\n"
    "are written into Update.txt, which is then signed into Update.txt.sig.\n";
