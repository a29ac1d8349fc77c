// Store files: the compressed container, the header with its password and progress
// count, atomic saves, and damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/text.h"
#include "store/records.h"
#include "store/storefile.h"
#include "storetestsupport.h"
#include "streambuilder.h"

namespace {

// Each test gets its own temporary directory and registers the record classes first, since both
// load and save fail on a class that is not registered.
class StoreFileTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterRecordClasses(); }
  TempDir dir;
};

// No attribute object, and "nchild" in place of "ychild" plus a count, for a list without
// elements.
std::string EmptyBody() {
  return StreamBuilder()
      .Token("BeginObject")
      .Token("EndObject")
      .Token("BeginHead")
      .Token("nchild")
      .Token("EndHead")
      .take();
}

// A library body: TAttOb with ID 7, a folder "资料" holding "报告" (doc 5), then "表" (xls 6).
std::string LibraryBody() {
  // The field table is written once per list, before its first element. The folder writes a class
  // token where CodeOb writes nil, followed by its whole nested list, and only after that list's
  // EndHead come its own Text and IsExpand; the second record then follows without a new field
  // table.
  return StreamBuilder()
      .Token("BeginObject")
      .AttObFields()
      .Token("TAttOb")
      .Text("")
      .Int32(7)
      .Text("")
      .Token("EndObject")
      .Token("BeginHead")
      .Token("ychild")
      .Int32(2)
      .Token("TCodeOb")
      .CodeObFields()
      .Text(Utf8ToCp936("资料"))
      .Int32(0)
      .Int32(0)
      .Enum("DtFolder")
      .Token("TCodeOb")
      .Token("TCodeOb")
      .Token("BeginObject")
      .Token("EndObject")
      .Token("BeginHead")
      .Token("ychild")
      .Int32(1)
      .Token("TCodeOb")
      .CodeObFields()
      .CodeOb(Utf8ToCp936("报告"), 5, "DtDoc")
      .Token("EndHead")
      .Text("")
      .Enum("True")
      .CodeOb(Utf8ToCp936("表"), 6, "DtXls")
      .Token("EndHead")
      .take();
}

// Checks every value LibraryBody encodes, so each way of reaching that body must yield the same
// tree.
void ExpectLibrary(const TCodeList& lib) {
  ASSERT_NE(lib.GetAttOb(), nullptr);
  EXPECT_EQ(lib.GetAttOb()->ID, 7);
  ASSERT_EQ(lib.Count(), 2);
  TCodeOb* folder = lib.GetObject(0);
  EXPECT_EQ(folder->Mc, "资料");
  EXPECT_TRUE(folder->IsExpand);
  ASSERT_NE(folder->ChildList, nullptr);
  ASSERT_EQ(folder->ChildList->Count(), 1);
  EXPECT_EQ(folder->ChildList->ObAt(0)->Mc, "报告");
  EXPECT_EQ(lib.GetObject(1)->Mc, "表");
  EXPECT_EQ(lib.GetObject(1)->NodeStyle, DtXls);
}

TEST_F(StoreFileTest, EmptyLibraryIsThe139ByteStream) {
  TCodeList empty;
  std::string path = dir.Path("empty.xxk");
  ASSERT_TRUE(SaveFile(empty, path, kDefaultProgressMax, false));

  std::string file = ReadFile(path);
  ASSERT_GE(file.size(), 6u);
  // The first four bytes hold the length of the inflated stream, little-endian, as withPrefix
  // below rewrites them.
  EXPECT_EQ(file.substr(0, 4), std::string("\x8B\0\0\0", 4));
  auto cmf = static_cast<unsigned char>(file[4]), flg = static_cast<unsigned char>(file[5]);
  // Then a zlib header: 0x78 is deflate with a 32 KiB window, and the check bits make the
  // big-endian pair a multiple of 31.
  EXPECT_EQ(cmf, 0x78);
  EXPECT_EQ((cmf * 256 + flg) % 31, 0);
  EXPECT_EQ(flg >> 6, 0);  // the fastest compression level
  // The saved header carries the default count, 10000, and an empty library with no attribute
  // object writes nchild.
  EXPECT_EQ(Inflate(file), StreamBuilder().Head().bytes() + EmptyBody());

  TCodeList back;
  ASSERT_TRUE(LoadFile(back, path, false));
  EXPECT_EQ(back.Count(), 0);
  EXPECT_EQ(back.AttOb, nullptr);
}

TEST_F(StoreFileTest, TheFormsOfAStoreFileAllLoad) {
  struct Case {
    const char* what;
    std::string file;
  };
  // The loader takes all four: a compressed or raw stream, a header whose count is absent, and
  // header keywords in small letters.
  const std::string stream = StreamBuilder().Head().bytes() + LibraryBody();
  const Case cases[] = {
      {"compressed", Compress(stream)},
      {"uncompressed", stream},
      {"uncompressed, header without progress count", StreamBuilder().Head("", "", -1).bytes() + LibraryBody()},
      {"compressed, header keywords in small letters",
       Compress(StreamBuilder().Token("beginhead").Token("").Token("").Token("endhead").bytes() + LibraryBody())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = dir.Path("lib.xxk");
    WriteFile(path, c.file);
    TCodeList lib;
    // The second argument only decides whether a progress window is shown.
    ASSERT_TRUE(LoadFile(lib, path, true));
    ExpectLibrary(lib);
  }
}

TEST_F(StoreFileTest, SaveWritesHeaderAndBodyAndKeepsTheHeaderTexts) {
  std::string path = dir.Path("lib.xxk");
  WriteFile(path, StreamBuilder().Head("", Utf8ToCp936("备注"), 77).bytes() + LibraryBody());
  TCodeList lib;
  ASSERT_TRUE(LoadFile(lib, path, false));
  EXPECT_EQ(lib.HeadText, "备注");
  EXPECT_EQ(lib.HeadCount, 77);
  ASSERT_TRUE(SaveFile(lib, path, kDefaultProgressMax, false));
  // The header text and count are read; a save writes the text back but the count as the default
  // 10000, not the 77 read.
  EXPECT_EQ(Inflate(ReadFile(path)), StreamBuilder().Head("", Utf8ToCp936("备注")).bytes() + LibraryBody());
}

TEST_F(StoreFileTest, PasswordPromptDecidesWhetherTheFileOpens) {
  struct Case {
    const char* headPassword;  // UTF-8
    std::optional<std::string> typed;
    bool asked;
    bool opens;
  };
  // The typed text must match the header's bytes exactly, blanks and case included; Cancel
  // refuses; an all-blank password is never asked; a non-ASCII password matches through the code
  // page.
  const Case cases[] = {
      {"secret", "secret", true, true},      {"secret", "secret ", true, false}, {"secret", "Secret", true, false},
      {"secret", std::nullopt, true, false}, {"pw ", "pw", true, false},         {"pw ", "pw ", true, true},
      {"   ", std::nullopt, false, true},    {"密码", "密码", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("header password \"") + c.headPassword + "\"");
    std::string path = dir.Path("pw.xxk");
    WriteFile(path, Compress(StreamBuilder().Head(Utf8ToCp936(c.headPassword)).bytes() + LibraryBody()));
    RecordingStoreUi ui;
    if (c.asked) ui.answers.push_back(c.typed);
    TCodeList lib;
    EXPECT_EQ(LoadFile(lib, path, false), c.opens);
    EXPECT_EQ(ui.Count("ask"), c.asked ? 1 : 0);
    // The wrong-password notice is expected only when an answer was typed and refused, never after
    // Cancel.
    bool wrong = c.asked && c.typed && !c.opens;
    EXPECT_EQ(ui.Count("wrong"), wrong ? 1 : 0);
    if (c.opens) {
      ExpectLibrary(lib);
      EXPECT_EQ(lib.HeadPassword, c.headPassword);
    } else {
      EXPECT_EQ(lib.Count(), 0);
      EXPECT_EQ(lib.AttOb, nullptr);
      // A refused library stays empty; HeadPassword is cleared after a wrong answer but kept after
      // Cancel.
      EXPECT_EQ(lib.HeadPassword, wrong ? "" : c.headPassword);
    }
  }
}

TEST_F(StoreFileTest, PasswordFileStaysProtectedAfterASave) {
  std::string path = dir.Path("pw.xxk");
  WriteFile(path, Compress(StreamBuilder().Head("abc").bytes() + LibraryBody()));
  RecordingStoreUi ui;
  // The save keeps the password, so the reload asks again and the second scripted answer, Cancel,
  // refuses it.
  ui.answers = {std::string("abc"), std::nullopt};
  TCodeList lib;
  ASSERT_TRUE(LoadFile(lib, path, false));
  ASSERT_TRUE(SaveFile(lib, path, kDefaultProgressMax, false));
  TCodeList again;
  EXPECT_FALSE(LoadFile(again, path, false));
  EXPECT_EQ(ui.Count("ask"), 2);
}

TEST_F(StoreFileTest, WithoutAStoreUiAPasswordFileIsRefused) {
  std::string path = dir.Path("pw.xxk");
  WriteFile(path, Compress(StreamBuilder().Head("abc").bytes() + LibraryBody()));
  // No RecordingStoreUi lives here, so no store UI is set and the prompt cannot be answered.
  TCodeList lib;
  EXPECT_FALSE(LoadFile(lib, path, false));
}

TEST_F(StoreFileTest, LoadAdvancesProgressPerElementsSectionAndNestedList) {
  std::string path = dir.Path("lib.xxk");
  WriteFile(path, Compress(StreamBuilder().Head("", "", 50).bytes() + LibraryBody()));
  {
    RecordingStoreUi ui;
    TCodeList lib;
    ASSERT_TRUE(LoadFile(lib, path, true));
    // Root elements section, the folder's nested list, and its elements section.
    EXPECT_EQ(ui.events,
              (std::vector<std::string>{"begin 50 正在读取数据：请稍候...", "show", "step", "step", "step", "end"}));
  }
  {
    RecordingStoreUi ui;
    TCodeList lib;
    // With the second argument false the window is never shown, yet the steps are still made.
    ASSERT_TRUE(LoadFile(lib, path, false));
    EXPECT_EQ(ui.Count("show"), 0);
    EXPECT_EQ(ui.steps, 3);
  }
  {
    // A count of 2 caps three sections at two steps; RecordingStoreUi fails the test on any step
    // past the maximum.
    WriteFile(path, Compress(StreamBuilder().Head("", "", 2).bytes() + LibraryBody()));
    RecordingStoreUi ui;
    TCodeList lib;
    ASSERT_TRUE(LoadFile(lib, path, true));
    EXPECT_EQ(ui.steps, 2);  // never past the maximum
  }
  {
    WriteFile(path, Compress(StreamBuilder().Head("", "", -1).bytes() + LibraryBody()));
    RecordingStoreUi ui;
    TCodeList lib;
    ASSERT_TRUE(LoadFile(lib, path, true));
    EXPECT_TRUE(ui.events.empty());  // no count, no progress window
    EXPECT_EQ(lib.HeadCount, std::nullopt);
  }
}

TEST_F(StoreFileTest, SaveAdvancesProgressPerObjectWritten) {
  std::string path = dir.Path("lib.xxk");
  WriteFile(path, StreamBuilder().Head().bytes() + LibraryBody());
  TCodeList lib;
  ASSERT_TRUE(LoadFile(lib, path, false));
  {
    RecordingStoreUi ui;
    ASSERT_TRUE(SaveFile(lib, path, kDefaultProgressMax, true));
    // The attribute object, the folder, its child and the last document.
    EXPECT_EQ(ui.events, (std::vector<std::string>{"begin 10000 正在保存数据：请稍候...", "show", "step", "step",
                                                   "step", "step", "label 正在关闭文件：请稍候...", "end"}));
  }
  {
    RecordingStoreUi ui;
    // Four objects against a maximum of 3: the steps stop at 3.
    ASSERT_TRUE(SaveFile(lib, path, 3, false));
    EXPECT_EQ(ui.steps, 3);
    EXPECT_EQ(ui.Count("show"), 0);
  }
}

TEST_F(StoreFileTest, FailedSaveLeavesTheOldFileAndNoTemporaryFile) {
  std::string path = dir.Path("lib.xxk");
  const std::string old = Compress(StreamBuilder().Head().bytes() + LibraryBody());
  struct Case {
    const char* what;
    std::function<void(TCodeList&)> spoil;
  };
  // AddBlankOb adds an element whose class is not registered, and the header text exceeds the 14
  // bytes a 15-byte token leaves after its length byte.
  const Case cases[] = {
      {"unregistered class", [](TCodeList& l) { l.AddBlankOb(); }},
      {"header text too long", [](TCodeList& l) { l.HeadText = "这是一段超过十四个字节的说明"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(path, old);
    TCodeList lib;
    ASSERT_TRUE(LoadFile(lib, path, false));
    c.spoil(lib);
    RecordingStoreUi ui;
    EXPECT_FALSE(SaveFile(lib, path, kDefaultProgressMax, true));
    // A failed save leaves the old bytes, no temporary file beside them, an error naming the path,
    // and an ended progress window.
    EXPECT_EQ(ReadFile(path), old);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"lib.xxk"});
    EXPECT_NE(LastSaveError().find(path), std::string::npos);
    EXPECT_EQ(ui.events.back(), "end");
  }

  // The file cannot be replaced: a folder stands at the path.
  std::filesystem::create_directory(dir.Path("folder.xxk"));
  TCodeList empty;
  // Replacing a directory fails and leaves it empty and in place; a missing parent directory fails
  // too, its path in the error.
  EXPECT_FALSE(SaveFile(empty, dir.Path("folder.xxk"), kDefaultProgressMax, false));
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"folder.xxk", "lib.xxk"}));
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path("folder.xxk")));
  EXPECT_FALSE(SaveFile(empty, dir.Path("missing/lib.xxk"), kDefaultProgressMax, false));
  EXPECT_NE(LastSaveError().find("missing/lib.xxk"), std::string::npos);
}

TEST_F(StoreFileTest, ANewStoreFileIsTheOwnersAloneAndASaveKeepsTheModeItHad) {
  namespace fs = std::filesystem;
  TCodeList lib;
  ASSERT_TRUE(SaveFile(lib, dir.Path("new.xxk"), kDefaultProgressMax, false));
  // A new file gets mode 0600; saving over a file whose mode was widened keeps that mode and
  // leaves no other entry in the directory.
  EXPECT_EQ(fs::status(dir.Path("new.xxk")).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  const fs::perms shared = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  fs::permissions(dir.Path("new.xxk"), shared);
  ASSERT_TRUE(SaveFile(lib, dir.Path("new.xxk"), kDefaultProgressMax, false));
  EXPECT_EQ(fs::status(dir.Path("new.xxk")).permissions(), shared);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"new.xxk"});
}

TEST_F(StoreFileTest, MissingEmptyAndBrokenFiles) {
  TCodeList lib;
  // A missing file is a plain false, while an empty one throws.
  EXPECT_FALSE(LoadFile(lib, dir.Path("none.xxk"), false));

  WriteFile(dir.Path("empty.xxk"), "");
  EXPECT_THROW(LoadFile(lib, dir.Path("empty.xxk"), false), StoreError);

  // A file larger than any store file is refused without being read (a sparse file).
  std::filesystem::resize_file(dir.Path("empty.xxk"), (std::uintmax_t(1) << 30) + (std::uintmax_t(1) << 21));
  // 1 GiB plus 2 MiB, just beyond the 1 GiB that the container cases below also treat as a limit.
  EXPECT_THROW(LoadFile(lib, dir.Path("empty.xxk"), false), StoreError);

  // An unregistered attribute-object class reaches the caller, naming the class.
  std::string path = dir.Path("att.xxk");
  WriteFile(
      path,
      Compress(
          StreamBuilder().Head().Token("BeginObject").AttObFields().Token("TFoo").Text("").Int32(1).Text("").bytes()));
  try {
    LoadFile(lib, path, false);
    FAIL() << "no error";
  } catch (const StoreError& e) {
    // The error text carries the unknown class name.
    EXPECT_NE(std::string(e.what()).find("TFoo"), std::string::npos);
  }

  // An error among the elements: the load succeeds with what was read.
  std::string body = LibraryBody();
  // Cutting 40 bytes removes EndHead (15), the last record's IsExpand (10) and Text (4) and 11
  // bytes of its missing-list tokens, so "表" is dropped while the folder and the attribute object
  // with ID 7 remain.
  WriteFile(path, Compress(StreamBuilder().Head().bytes() + body.substr(0, body.size() - 40)));
  TCodeList part;
  EXPECT_TRUE(LoadFile(part, path, false));
  EXPECT_EQ(part.Count(), 1);
  EXPECT_EQ(part.GetAttOb()->ID, 7);
}

// Names in the files' code page, as a library holds them, through a load and a save.
TEST_F(StoreFileTest, NamesKeepTheirBytesThroughALoadAndASave) {
  struct Case {
    const char* what;
    std::string cp936;
    std::string utf8;
  };
  // Each case pairs code-page bytes with the UTF-8 a load must give; bytes that form no character
  // come back as the four-byte sequences listed, and a save must write every original byte again.
  const Case cases[] = {
      {"ASCII", "Report 1", "Report 1"},
      {"GB2312", "\xB1\xA8\xB8\xE6", "报告"},
      {"GBK only", "\x81\x40", "丂"},
      {"0x80", "\x80", "€"},
      {"four-byte GB18030 character", "\x94\x39\xFC\x36", "😀"},
      {"lone lead byte", "a\x81", "a\xF3\xB0\x82\x81"},
      {"0xFF", "\xFF", "\xF3\xB0\x83\xBF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string stream = StreamBuilder()
                                   .Head("", c.cp936.size() <= 14 ? c.cp936 : "")
                                   .Token("BeginObject")
                                   .Token("EndObject")
                                   .Token("BeginHead")
                                   .Token("ychild")
                                   .Int32(1)
                                   .Token("TCodeOb")
                                   .CodeObFields()
                                   .CodeOb(c.cp936, 1, "DtDoc", c.cp936)
                                   .Token("EndHead")
                                   .take();
    std::string path = dir.Path("names.xxk");
    WriteFile(path, Compress(stream));
    TCodeList lib;
    ASSERT_TRUE(LoadFile(lib, path, false));
    ASSERT_EQ(lib.Count(), 1);
    EXPECT_EQ(lib.GetObject(0)->Mc, c.utf8);
    EXPECT_EQ(lib.GetObject(0)->Text, c.utf8);
    EXPECT_EQ(lib.HeadText, c.utf8);
    ASSERT_TRUE(SaveFile(lib, path, kDefaultProgressMax, false));
    EXPECT_EQ(Inflate(ReadFile(path)), stream);
  }
}

// Compressed files whose container is not valid are read as uncompressed streams,
// which do not begin with a header: damaged, and no password is asked for.
TEST_F(StoreFileTest, InvalidContainersAreReadAsUncompressed) {
  const std::string good = Compress(StreamBuilder().Head().bytes() + LibraryBody());
  // Rewrites the four-byte little-endian size prefix, leaving the compressed data intact.
  auto withPrefix = [&](uint32_t size) {
    std::string f = good;
    for (int i = 0; i < 4; ++i) f[i] = static_cast<char>((size >> (8 * i)) & 0xFF);
    return f;
  };
  // The inflated stream's size, the value a valid prefix holds.
  const uint32_t actual = static_cast<uint32_t>(Inflate(good).size());
  std::string corrupt = good;
  corrupt[corrupt.size() / 2] ^= 0x55;
  struct Case {
    const char* what;
    std::string file;
  };
  const Case cases[] = {
      {"declared size beyond 1 GiB", withPrefix((1u << 30) + 1)},
      {"declared size beyond what deflate can reach", withPrefix(static_cast<uint32_t>(good.size() * 1033))},
      {"declared size short of the data", withPrefix(actual - 1)},
      {"declared size beyond the data", withPrefix(actual + 1)},
      {"truncated stream", good.substr(0, good.size() - 5)},
      {"damaged stream", corrupt},
      {"prefix only", good.substr(0, 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = dir.Path("bad.xxk");
    WriteFile(path, c.file);
    RecordingStoreUi ui;  // fails when asked for a password
    TCodeList lib;
    try {
      LoadFile(lib, path, false);
      ADD_FAILURE() << "loaded";
    } catch (const StoreError& e) {
      EXPECT_STREQ(e.what(), kDamagedFileMessage);
    }
    // The header was never read, so no password was taken from it.
    EXPECT_EQ(lib.HeadPassword, "");
  }
  // An uncompressed stream always declares more than 1 GiB in its first bytes
  // ("\x09" "Beg"), and still loads.
  std::string path = dir.Path("plain.xxk");
  WriteFile(path, StreamBuilder().Head().bytes() + LibraryBody());
  TCodeList lib;
  ASSERT_TRUE(LoadFile(lib, path, false));
  ExpectLibrary(lib);
}

// A damaged file is told damaged before any password is asked; a file whose own
// header holds a password asks for it first.
TEST_F(StoreFileTest, ADamagedFileIsToldSoWithoutAPasswordPrompt) {
  const std::string plain = Compress(StreamBuilder().Head().bytes() + LibraryBody());
  const std::string locked = Compress(StreamBuilder().Head("k").bytes() + LibraryBody());
  // Cutting two bytes removes part of zlib's four-byte checksum at the end; a header still
  // readable from the cut locked file has its password asked before the damage is reported.
  struct Case {
    const char* what;
    std::string file;
    bool asked;  // the header's own password is asked for first
  } cases[] = {
      {"cut after its compressed data", plain.substr(0, plain.size() - 2), false},
      {"cut in its compressed data", plain.substr(0, plain.size() / 2), false},
      {"garbage", std::string(200, '\x5A'), false},
      {"a header without its first token", StreamBuilder().Token("Begin").Text("k").bytes() + LibraryBody(), false},
      {"shorter than a token", "BeginHead", false},
      {"cut, its header asking a password", locked.substr(0, locked.size() - 2), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(dir.Path("bad.xxk"), c.file);
    RecordingStoreUi ui;  // fails when asked for a password it has no answer for
    if (c.asked) ui.answers.push_back("k");
    TCodeList lib;
    try {
      LoadFile(lib, dir.Path("bad.xxk"), false);
      ADD_FAILURE() << "loaded";
    } catch (const StoreError& e) {
      EXPECT_STREQ(e.what(), kDamagedFileMessage);
    }
    EXPECT_EQ(ui.Count("ask"), c.asked ? 1 : 0);
  }
  // A whole file with a header password still asks.
  WriteFile(dir.Path("locked.xxk"), locked);
  RecordingStoreUi ui;
  // The whole locked file asks, and Cancel refuses it with false rather than an error.
  ui.answers.push_back(std::nullopt);
  TCodeList lib;
  EXPECT_FALSE(LoadFile(lib, dir.Path("locked.xxk"), false));
  EXPECT_EQ(ui.Count("ask"), 1);
}

TEST_F(StoreFileTest, AFileThatExpandsFurtherThanLevelOneCanIsRefusedUnread) {
  // A library holding a long text of one repeated character: at level 1 its file
  // expands as far as any store file can, and loads; compressed further, the same
  // stream is refused before anything is read, its password prompt included.
  const std::string stream = StreamBuilder()
                                 .Head("pw")
                                 .Token("BeginObject")
                                 .Token("EndObject")
                                 .Token("BeginHead")
                                 .Token("ychild")
                                 .Int32(1)
                                 .Token("TCodeOb")
                                 .CodeObFields()
                                 .CodeOb("long", 1, "DtDoc", std::string(512 << 10, 'a'))
                                 .Token("EndHead")
                                 .take();
  std::string path = dir.Path("long.xxk");
  WriteFile(path, Compress(stream));
  {
    RecordingStoreUi ui;
    ui.answers = {"pw"};
    TCodeList lib;
    ASSERT_TRUE(LoadFile(lib, path, false));
    ASSERT_EQ(lib.Count(), 1);
    EXPECT_EQ(lib.GetObject(0)->Text.size(), size_t(512) << 10);
  }
  // Compress's second argument is the level; the throw is a StoreLimitError, not the damaged-file
  // StoreError.
  WriteFile(path, Compress(stream, 9));
  RecordingStoreUi ui;
  TCodeList lib;
  try {
    LoadFile(lib, path, false);
    FAIL() << "no error";
  } catch (const StoreLimitError& e) {
    EXPECT_NE(std::string(e.what()).find("expands"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(ui.events.empty());
}

TEST_F(StoreFileTest, LargeTextsCrossTheCompressorsChunks) {
  TCodeList lib;
  auto node = std::make_unique<TCodeOb>();
  node->Mc = "长文本";
  // Forty thousand numbered lines make one text several hundred kilobytes long and 3000 more
  // records follow, so the stream passes 600000 bytes and both writer and reader cross many
  // compressor chunks.
  for (int i = 0; i < 40000; ++i) node->Text += "第" + std::to_string(i) + "行；";
  lib.AddOb(std::move(node));
  for (int i = 0; i < 3000; ++i) {
    auto doc = std::make_unique<TCodeOb>();
    doc->Mc = "文档" + std::to_string(i);
    lib.AddOb(std::move(doc));
  }
  std::string path = dir.Path("large.xxk");
  ASSERT_TRUE(SaveFile(lib, path, kDefaultProgressMax, false));
  ASSERT_GT(Inflate(ReadFile(path)).size(), 600000u);  // zlib itself accepts the file
  TCodeList back;
  ASSERT_TRUE(LoadFile(back, path, false));
  ASSERT_EQ(back.Count(), 3001);
  EXPECT_EQ(back.GetObject(0)->Text, lib.GetObject(0)->Text);
  // Order survives: index 3000 is the last of the 3000 short records.
  EXPECT_EQ(back.GetObject(3000)->Mc, "文档2999");
}

}  // namespace
