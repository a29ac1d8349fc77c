// What a library tells its record listener: each change of the records as it is
// made, by a command, by its undo and by its redo, in order.
#include <utility>

#include "library/docfiles.h"
#include "library/nodeops.h"
#include "library/recyclebin.h"
#include "library/transfer.h"
#include "libraryfixture.h"

namespace {

// Writes down what it is told, one line a change; lists by the name of their
// folder ("top" for the top level), records as name:id.
class Told : public RecordListener {
 public:
  // Registers itself on construction and unregisters on destruction, so the library is never left
  // calling a destroyed listener; a Told must not outlive its library.
  explicit Told(Library& lib) : lib_(lib) { lib.SetRecordListener(this); }
  ~Told() override { lib_.SetRecordListener(nullptr); }
  // Returns the lines gathered since the last call and starts a fresh list, so the command, its
  // undo and its redo are each compared on their own.
  std::vector<std::string> Take() { return std::exchange(lines_, {}); }

  void Inserted(tvrlist& list, int index, TVrOb& record) override {
    lines_.push_back("insert " + NameOf(list) + " " + std::to_string(index) + " " + Of(record));
  }
  void Removed(tvrlist& list, int index, TVrOb& record) override {
    lines_.push_back("remove " + NameOf(list) + " " + std::to_string(index) + " " + Of(record));
  }
  void Moved(tvrlist& list, int from, int to) override {
    lines_.push_back("move " + NameOf(list) + " " + std::to_string(from) + " " + std::to_string(to));
  }
  void Changed(TCodeOb& record) override { lines_.push_back("change " + Of(record)); }

 private:
  // A list is known only by its address: either the top-level list, or the record whose child list
  // it is, found by walking the whole tree. A list that no record owns is named "?".
  std::string NameOf(const tvrlist& list) const {
    if (&list == &lib_.Records()) return "top";
    std::string name = "?";
    WalkRecords(&lib_.Records(), [&](const TCodeOb& record) {
      if (record.ChildList.get() == &list) name = record.Mc;
      return true;
    });
    return name;
  }
  static std::string Of(const TVrOb& record) {
    const auto* code = dynamic_cast<const TCodeOb*>(&record);
    // Records that are not TCodeOb show id 0.
    return record.Mc + ":" + std::to_string(code ? code->ID : 0);
  }
  Library& lib_;
  std::vector<std::string> lines_;
};

using Lines = std::vector<std::string>;

TEST(RecordListener, EachChangeIsToldWhenMadeUndoneAndRedone) {
  struct Case {
    const char* what;
    std::function<void(LibrarySample&)> setup;
    std::function<void(LibrarySample&)> run;
    Lines told;      // by the command, and again by its redo
    Lines undoTold;  // by its undo
  };
  const auto none = [](LibrarySample&) {};
  // Adding into 人事, which has no child list, first tells that 人事 changed (it gains the list) and
  // then the insert at 0; the undo tells both in reverse order. Moving the third top-level record
  // by -1 is told as a move from 2 to 1.
  const Case cases[] = {
      {"a folder into a folder without child list",
       none,
       [](LibrarySample& t) { AddFolder(t.lib, &t.Rec("人事"), "新"); },
       {"change 人事:0", "insert 人事 0 新:0"},
       {"remove 人事 0 新:0", "change 人事:0"}},
      {"a move among siblings",
       none,
       [](LibrarySample& t) { MoveNode(t.lib, t.Top(), 2, -1); },
       {"move top 2 1"},
       {"move top 1 2"}},
      {"a paste arrives with its new id",
       none,
       [](LibrarySample& t) {
         Clipboard clip;
         CopyToClipboard(clip, t.lib, t.Rec("说明"));
         // The copy of 说明 goes to the start of 财务's children and arrives under id 8, not the 7 it
         // was copied from.
         Paste(t.lib, clip, *t.Rec("财务").ChildList, 0);
       },
       {"insert 财务 0 说明:8"},
       {"remove 财务 0 说明:8"}},
      {"a drop",
       none,
       [](LibrarySample& t) { MoveByDrop(t.lib, t.Top(), 2, *t.Rec("财务").ChildList, &t.Rec("财务", "季度"), false); },
       {"remove top 2 说明:7", "insert 财务 1 说明:7"},
       {"remove 财务 1 说明:7", "insert top 2 说明:7"}},
      {"a rename that gives a new id",
       [](LibrarySample& t) { t.AddDoc(*t.Rec("财务").ChildList, "说明", DtDoc, 7, false); },
       [](LibrarySample& t) { RenameNode(t.lib, t.Rec("说明"), "备注"); },
       {"change 说明:8", "change 备注:8"},
       {"change 说明:8", "change 说明:7"}},
      {"a delete",
       none,
       [](LibrarySample& t) { DeleteNode(t.lib, t.Top(), 0); },
       {"remove top 0 财务:0"},
       {"insert top 0 财务:0"}},
      {"a restore",
       [](LibrarySample& t) { DeleteNode(t.lib, t.Top(), 0); },
       [](LibrarySample& t) { RestoreFromBin(t.lib, ListBin(t.lib).at(0).id); },
       {"insert top 2 财务:0"},
       {"remove top 2 财务:0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LibrarySample t;
    t.MakeSample();
    // Setup runs before the listener is attached, so its changes are not among the told lines.
    c.setup(t);
    Told told(t.lib);
    c.run(t);
    EXPECT_EQ(told.Take(), c.told);
    t.lib.Steps().Undo(t.lib);
    EXPECT_EQ(told.Take(), c.undoTold);
    // Redo must tell exactly what the command itself told.
    t.lib.Steps().Redo(t.lib);
    EXPECT_EQ(told.Take(), c.told);
  }
}

TEST(RecordListener, NobodyIsToldOnceTheListenerIsGone) {
  LibrarySample t;
  t.MakeSample();
  {
    Told told(t.lib);
    AddFolder(t.lib, nullptr, "新");
    EXPECT_EQ(told.Take(), (Lines{"insert top 3 新:0"}));
  }
  // Leaving the scope destroyed the listener, which cleared itself; later commands run with no
  // listener and still succeed.
  EXPECT_EQ(t.lib.ListenerOfRecords(), nullptr);
  EXPECT_NE(AddFolder(t.lib, nullptr, "另"), nullptr);
}

}  // namespace
