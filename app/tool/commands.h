// The subcommands of varnel-tool. Each receives the arguments that follow its name
// (argv[0] is the first of them) and returns the process exit code.
#pragma once

struct ToolCommand {
  const char* name;
  const char* usage;  // the arguments, as the help shows them
  int (*run)(int argc, char** argv);
};

// Library files (librarycommands.cpp).
int RunDump(int argc, char** argv);
int RunWrite(int argc, char** argv);
int RunStat(int argc, char** argv);
int RunCopy(int argc, char** argv);

// Releases (release.cpp).
int RunKeygen(int argc, char** argv);
int RunSignRelease(int argc, char** argv);
// What sign-release takes from the folder and writes into it.
inline const char* const kSignReleaseHelp =
    "sign-release: FOLDER is the server's release folder. Its Ver.txt names the\n"
    "release's version ([SoftAtt] Ver=), its Update.txt lists the files. The version,\n"
    "each listed file's SHA-256 and whether it is a program (its owner may run it)\n"
    "are written into Update.txt, which is then signed into Update.txt.sig.\n";
