// The node collection of the tree control, on its own and shown in the view.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <stdexcept>

#include "store/records.h"
#include "workspace/treemodel.h"
#include "workspace/treenodes.h"
#include "workspace/treeview.h"
#include "workspacefixture.h"

namespace {

// root
//   a
//     a1
//     a2
//       a21
//   b
//   c
//     c1
struct Sample {
  // Owns every node of the sample; the named pointers below point into it.
  TMyTreeNodes items;
  TMyTreeNode* root;
  TMyTreeNode *a, *a1, *a2, *a21, *b, *c, *c1;
  Sample() {
    root = items.Add(nullptr, "root");
    a = items.AddChild(root, "a");
    a1 = items.AddChild(a, "a1");
    // Add with a1 as the sibling appends to a1's parent, so a2 becomes a's second child.
    a2 = items.Add(a1, "a2");
    a21 = items.AddChild(a2, "a21");
    b = items.AddChild(root, "b");
    c = items.AddChild(root, "c");
    c1 = items.AddChild(c, "c1");
  }
};

// Item(i) walks the nodes in pre-order, so the list reads the tree top to bottom.
std::vector<std::string> PreOrder(TMyTreeNodes& items) {
  std::vector<std::string> out;
  for (int i = 0; i < items.Count(); ++i) out.push_back(items.Item(i)->Text());
  return out;
}

const std::vector<std::string> kSampleOrder = {"root", "a", "a1", "a2", "a21", "b", "c", "c1"};

}  // namespace

TEST(TreeNodes, NewNodeHasNoBindingsAndDefaultPictures) {
  TMyTreeNodes items;
  TMyTreeNode* n = items.Add(nullptr, "x");
  EXPECT_EQ(n->Id, 0);
  EXPECT_EQ(n->ChildList(), nullptr);
  EXPECT_EQ(n->CodeOb(), nullptr);
  EXPECT_EQ(n->Data, nullptr);
  EXPECT_EQ(n->ImageIndex(), 0);
  EXPECT_EQ(n->SelectedIndex(), 0);
  // Image indexes default to 0, while overlay and state default to -1.
  EXPECT_EQ(n->OverlayIndex(), -1);
  EXPECT_EQ(n->StateIndex(), -1);
  EXPECT_EQ(n->Parent(), nullptr);
  EXPECT_EQ(n->Level(), 0);
  EXPECT_FALSE(n->HasChildren());
}

TEST(TreeNodes, AddAddChildAndInsertPlaceNodes) {
  Sample s;
  EXPECT_EQ(PreOrder(s.items), kSampleOrder);
  // Insert before a sibling, and as the first top-level node.
  s.items.Insert(s.b, "before-b");
  // With no sibling given, Insert places the node first among the top-level nodes.
  s.items.Insert(nullptr, "first");
  // Add with a sibling appends to the sibling's parent; Add(null) appends a top-level node.
  s.items.Add(s.a21, "a22");
  s.items.Add(nullptr, "last");
  EXPECT_EQ(PreOrder(s.items), (std::vector<std::string>{"first", "root", "a", "a1", "a2", "a21", "a22", "before-b",
                                                         "b", "c", "c1", "last"}));
  // The top-level nodes are first, root and last.
  EXPECT_EQ(s.items.TopCount(), 3);
  // b is root's third child: a, before-b, b.
  EXPECT_EQ(s.b->Index(), 2);
}

TEST(TreeNodes, ParentLevelIndexAndChildren) {
  Sample s;
  // index is a node's position among its siblings; count is its number of direct children.
  struct Case {
    TMyTreeNode* node;
    TMyTreeNode* parent;
    int level;
    int index;
    int count;
  } cases[] = {
      {s.root, nullptr, 0, 0, 3}, {s.a, s.root, 1, 0, 2}, {s.a2, s.a, 2, 1, 1},
      {s.a21, s.a2, 3, 0, 0},     {s.c, s.root, 1, 2, 1}, {s.c1, s.c, 2, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.node->Text());
    EXPECT_EQ(c.node->Parent(), c.parent);
    EXPECT_EQ(c.node->Level(), c.level);
    EXPECT_EQ(c.node->Index(), c.index);
    EXPECT_EQ(c.node->Count(), c.count);
  }
  EXPECT_EQ(s.a->Item(1), s.a2);
  // A node's own Item returns null for a position out of range, while the collection's Item
  // throws.
  EXPECT_EQ(s.a->Item(2), nullptr);
  EXPECT_EQ(s.a->Item(-1), nullptr);
}

TEST(TreeNodes, ItemWalksPreOrderBothWaysAndRefusesOutOfRange) {
  Sample s;
  EXPECT_EQ(s.items.Count(), 8);
  EXPECT_EQ(s.items.Item(0), s.root);
  for (int i = s.items.Count() - 1; i >= 0; --i) EXPECT_EQ(s.items.Item(i)->Text(), kSampleOrder[i]);
  // Jumps, then steps from the remembered position.
  EXPECT_EQ(s.items.Item(6), s.c);
  EXPECT_EQ(s.items.Item(2), s.a1);
  EXPECT_EQ(s.items.Item(3), s.a2);
  // -1, Count() and anything beyond are all refused with the same message.
  for (int bad : {-1, 8, 100}) {
    try {
      s.items.Item(bad);
      ADD_FAILURE() << "index " << bad << " was accepted";
    } catch (const std::out_of_range& e) {
      EXPECT_STREQ(e.what(), "Invalid index");
    }
  }
}

TEST(TreeNodes, WalkFollowsChangesMadeBetweenSteps) {
  Sample s;
  EXPECT_EQ(s.items.Item(4), s.a21);
  // x goes in before a21, taking pre-order position 4 and pushing a21 to 5.
  TMyTreeNode* x = s.items.Insert(s.a21, "x");
  EXPECT_EQ(s.items.Item(5), s.a21);
  EXPECT_EQ(s.items.Item(4), x);
  // Deleting a removes a, a1, a2, x and a21, which leaves 4 of the 9 nodes.
  s.a->Delete();
  EXPECT_EQ(s.items.Count(), 4);
  EXPECT_EQ(s.items.Item(1), s.b);
  EXPECT_EQ(PreOrder(s.items), (std::vector<std::string>{"root", "b", "c", "c1"}));
}

TEST(TreeNodes, DeleteRemovesSubtreeAndOnlyChildTakesTheButton) {
  Sample s;
  s.c->SetExpanded(true);
  EXPECT_TRUE(s.c->Expanded());
  s.c1->SetSelected(true);
  s.c1->Delete();
  EXPECT_FALSE(s.c->HasChildren());
  // Losing its only child also clears c's expanded flag.
  EXPECT_FALSE(s.c->Expanded());
  // Deleting the selected node leaves nothing selected.
  EXPECT_EQ(s.items.Selected(), nullptr);
  s.a->Delete();
  EXPECT_EQ(s.items.Count(), 3);
  EXPECT_EQ(s.b->Index(), 0);
}

TEST(TreeNodes, ExpandingWithoutChildrenDoesNothingAndFullExpandCollapse) {
  Sample s;
  s.b->SetExpanded(true);
  // b has no children, so the expand request is dropped.
  EXPECT_FALSE(s.b->Expanded());
  s.items.FullExpand();
  // FullExpand expands only the nodes that have children.
  for (TMyTreeNode* n : {s.root, s.a, s.a2, s.c}) EXPECT_TRUE(n->Expanded()) << n->Text();
  for (TMyTreeNode* n : {s.a1, s.a21, s.b, s.c1}) EXPECT_FALSE(n->Expanded()) << n->Text();
  s.items.FullCollapse();
  for (int i = 0; i < s.items.Count(); ++i) EXPECT_FALSE(s.items.Item(i)->Expanded());
}

// Nodes bound to records do not own them: deleting and clearing nodes must leave the list and its
// child list intact.
TEST(TreeNodes, ClearAndDeleteLeaveBoundRecordsAlone) {
  TCodeList list;
  auto folder = std::make_unique<TCodeOb>();
  folder->Mc = "f";
  folder->ChildList = std::make_unique<TCodeList>();
  TCodeOb* f = folder.get();
  list.AddOb(std::move(folder));
  {
    TMyTreeNodes items;
    TMyTreeNode* n = items.Add(nullptr, "f");
    n->SetCodeOb(f);
    n->SetChildList(f->ChildList.get());
    n->Id = 0;
    EXPECT_EQ(n->CodeOb(), f);
    EXPECT_EQ(n->ChildList(), f->ChildList.get());
    n->Delete();
    // A second node is bound to the same record, and clearing the whole collection must leave that
    // record alone too.
    items.Add(nullptr, "g")->SetCodeOb(f);
    items.Clear();
    EXPECT_EQ(items.Count(), 0);
  }
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.ObAt(0), f);
  EXPECT_EQ(f->Mc, "f");
  EXPECT_NE(f->ChildList, nullptr);
}

// Deferred children answer exactly as children added at once.
TEST(TreeNodes, DeferredChildrenAreBuiltWhenFirstNeeded) {
  TMyTreeNodes items;
  int fills = 0;
  // The filler gets the node and how many children it deferred, and must add exactly that many.
  // Children below level 1 defer two of their own.
  items.SetFiller([&](TMyTreeNode& node, int count) {
    ++fills;
    for (int i = 0; i < count; ++i) {
      TMyTreeNode* kid = items.AddChild(&node, node.Text() + "." + std::to_string(i));
      if (node.Level() < 1) kid->DeferChildren(2);
    }
  });
  TMyTreeNode* root = items.Add(nullptr, "r");
  root->DeferChildren(2);
  EXPECT_TRUE(root->HasChildren());
  EXPECT_EQ(fills, 0);
  // Asking for root's count is what builds its children, in one fill.
  EXPECT_EQ(root->Count(), 2);
  EXPECT_EQ(fills, 1);
  // Adding below a node with deferred children keeps them first.
  TMyTreeNode* r0 = root->Item(0);
  items.AddChild(r0, "added");
  // Adding below r.0 builds its two deferred children first, so "added" comes after r.0.0 and
  // r.0.1.
  EXPECT_EQ(fills, 2);
  EXPECT_EQ(PreOrder(items),
            (std::vector<std::string>{"r", "r.0", "r.0.0", "r.0.1", "added", "r.1", "r.1.0", "r.1.1"}));
  // The pre-order walk also builds r.1's deferred children, which is why r.1.0 and r.1.1 appear.
  EXPECT_EQ(items.Count(), 8);
}

TEST(TreeNodes, InsertChildAndMoveChildPlaceNodesWithTheirSubtrees) {
  Sample s;
  // Position 1 places a1.5 between a1 and a2.
  s.items.InsertChild(s.a, 1, "a1.5");
  s.items.InsertChild(s.c, 1, "c2");
  s.items.MoveChild(s.root, 0, 2);  // a, with everything below it, last
  // a now holds a1, a1.5 and a2. Moving position 2 to 0 puts a2 first, with a21 still below it.
  s.items.MoveChild(s.a, 2, 0);
  s.items.MoveChild(s.root, 2, 2);  // nowhere: nothing
  EXPECT_EQ(PreOrder(s.items),
            (std::vector<std::string>{"root", "b", "c", "c1", "c2", "a", "a2", "a21", "a1", "a1.5"}));
  EXPECT_EQ(s.a->Index(), 2);
  EXPECT_EQ(s.b->Index(), 0);
  EXPECT_EQ(s.a2->Index(), 0);
  EXPECT_EQ(s.a21->Parent(), s.a2);
}

TEST(TreeNodes, NodesAreFoundByWhatTheyAreBoundToUntilTheyGo) {
  Sample s;
  TCodeList listA, listC, other;
  TCodeOb recordA, recordA2, recordC;
  s.a->SetChildList(&listA);
  s.a->SetCodeOb(&recordA);
  s.a2->SetCodeOb(&recordA2);
  s.c->SetChildList(&listC);
  s.c->SetCodeOb(&recordC);
  // Lookups go by the child list or record a node is bound to, not by its text.
  EXPECT_EQ(s.items.NodeOfList(&listA), s.a);
  EXPECT_EQ(s.items.NodeOfRecord(&recordA2), s.a2);
  EXPECT_EQ(s.items.NodeOfList(&other), nullptr);
  // Bound anew: found by the new binding only.
  s.c->SetChildList(&other);
  EXPECT_EQ(s.items.NodeOfList(&listC), nullptr);
  EXPECT_EQ(s.items.NodeOfList(&other), s.c);
  // A node that goes takes its subtree's bindings with it.
  s.a->Delete();
  EXPECT_EQ(s.items.NodeOfList(&listA), nullptr);
  EXPECT_EQ(s.items.NodeOfRecord(&recordA), nullptr);
  EXPECT_EQ(s.items.NodeOfRecord(&recordA2), nullptr);
  EXPECT_EQ(s.items.NodeOfRecord(&recordC), s.c);
  s.items.Clear();
  EXPECT_EQ(s.items.NodeOfRecord(&recordC), nullptr);
  EXPECT_EQ(s.items.NodeOfList(&other), nullptr);
}

TEST(TreeNodes, DeferredChildrenAreCountedUntilMade) {
  TMyTreeNodes items;
  std::vector<int> filled;
  items.SetFiller([&](TMyTreeNode& node, int count) {
    filled.push_back(count);
    for (int i = 0; i < count; ++i) items.AddChild(&node, std::to_string(i));
  });
  TMyTreeNode* root = items.Add(nullptr, "r");
  TMyTreeNode* one = items.AddChild(root, "one");
  TMyTreeNode* two = items.AddChild(root, "two");
  one->DeferChildren(2);
  two->DeferChildren(1);
  // Counting changes the pending number only: one goes to 3, two drops to 0.
  one->CountDeferredChild(1);
  two->CountDeferredChild(-1);
  EXPECT_EQ(one->DeferredCount(), 3);
  EXPECT_FALSE(two->HasChildren()) << "a folder that lost its only child has none to make";
  EXPECT_TRUE(filled.empty()) << "counting makes nothing";
  // Walking the collection builds one's three children in a single fill. two has nothing to make,
  // so the total is r, one, its three children and two.
  EXPECT_EQ(items.Count(), 6);
  EXPECT_EQ(filled, std::vector<int>{3});
  two->CountDeferredChild(1);  // made already: nothing to count
  EXPECT_EQ(two->DeferredCount(), 0);
}

// ---- shown in the view ----

class TreeViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The application must exist before any widget is made.
    EnsureQtApp();
    view = std::make_unique<TMyTreeView>();
    view->resize(300, 400);
    root = view->Items().Add(nullptr, "root");
    for (int i = 0; i < 3; ++i) view->Items().AddChild(root, "n" + std::to_string(i));
    root->SetExpanded(true);
    view->show();
    // Processing events lets the view lay out its rows, so visualRect and the hit tests below see
    // real geometry.
    QApplication::processEvents();
  }
  std::unique_ptr<TMyTreeView> view;  // made after the application, as every widget must be
  TMyTreeNode* root;
};

TEST_F(TreeViewTest, RowsFollowTheCollection) {
  QAbstractItemModel* m = view->model();
  ASSERT_EQ(m->rowCount(), 1);
  const QModelIndex r = m->index(0, 0);
  EXPECT_EQ(m->rowCount(r), 3);
  // ins goes in before n1, so it becomes row 1 under root.
  view->Items().Insert(root->Item(1), "ins");
  EXPECT_EQ(m->rowCount(r), 4);
  EXPECT_EQ(m->index(1, 0, r).data().toString(), "ins");
  root->Item(0)->Delete();
  EXPECT_EQ(m->rowCount(r), 3);
  root->Item(0)->SetText("renamed");
  EXPECT_EQ(m->index(0, 0, r).data().toString(), "renamed");
  // Rows inserted and removed under root must not collapse it.
  EXPECT_TRUE(view->isExpanded(r));
}

TEST_F(TreeViewTest, AMovedRowKeepsWhatIsOpenAndSelectedInIt) {
  TMyTreeNode* moved = root->Item(0);
  TMyTreeNode* inner = view->Items().AddChild(moved, "inner");
  view->Items().AddChild(inner, "deep");
  moved->SetExpanded(true);
  inner->SetExpanded(true);
  inner->SetSelected(true);
  // n0, with inner open and selected beneath it, is moved to the last of root's three rows.
  view->Items().MoveChild(root, 0, 2);
  QAbstractItemModel* m = view->model();
  const QModelIndex at = m->index(2, 0, m->index(0, 0));
  EXPECT_EQ(view->NodeOf(at), moved);
  EXPECT_TRUE(view->isExpanded(at));
  EXPECT_TRUE(view->isExpanded(view->IndexOf(inner)));
  EXPECT_EQ(view->currentIndex(), view->IndexOf(inner));
  EXPECT_EQ(view->Selected(), inner);
}

TEST_F(TreeViewTest, GetNodeAtCoversTheWholeRowAndNothingBelow) {
  TMyTreeNode* n1 = root->Item(1);
  const QRect row = view->visualRect(view->IndexOf(n1));
  // Both edges of the viewport count as part of the row, not just the text.
  for (int x : {0, 2, row.center().x(), view->viewport()->width() - 2})
    EXPECT_EQ(view->GetNodeAt(x, row.center().y()), n1);
  // A point below the last row hits no node.
  EXPECT_EQ(view->GetNodeAt(5, view->viewport()->height() - 2), nullptr);
}

TEST_F(TreeViewTest, LeftAndRightClicksSelectTheNodeUnderThePointer) {
  std::vector<std::string> changes;
  view->OnChange = [&](TMyTreeNode* n) { changes.push_back(n ? n->Text() : "none"); };
  const auto press = [&](Qt::MouseButton button, QPoint p) {
    // Mouse events go to the viewport, which is where an item view receives them.
    QMouseEvent event(QEvent::MouseButtonPress, p, view->viewport()->mapToGlobal(p), button, button, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &event);
  };
  // SetSelected reports through OnChange too, which is why n0 is the first change recorded.
  root->Item(0)->SetSelected(true);
  EXPECT_EQ(view->Selected(), root->Item(0));
  press(Qt::RightButton, view->RowCenter(root->Item(2)));
  EXPECT_EQ(view->Selected(), root->Item(2)) << "the menu acts on the node it was opened on";
  press(Qt::RightButton, QPoint(5, view->viewport()->height() - 2));
  EXPECT_EQ(view->Selected(), root->Item(2)) << "empty space keeps the selection";
  press(Qt::LeftButton, view->RowCenter(root->Item(1)));
  EXPECT_EQ(view->Selected(), root->Item(1));
  // The press on empty space changed nothing, so only three changes were recorded.
  EXPECT_EQ(changes, (std::vector<std::string>{"n0", "n2", "n1"}));
}

TEST_F(TreeViewTest, SelectedPictureShowsWhileSelected) {
  std::vector<QIcon> images(4);
  for (int i = 0; i < 4; ++i) {
    QPixmap pm(16, 16);
    pm.fill(QColor(i * 60, 0, 0));
    // Each QIcon has its own cacheKey, and that key identifies which picture the model returned.
    images[i].addPixmap(pm);
  }
  view->SetImages(&images);
  TMyTreeNode* n = root->Item(0);
  n->SetImageIndex(2);
  n->SetSelectedIndex(3);
  const auto pictureKey = [&] { return view->IndexOf(n).data(Qt::DecorationRole).value<QIcon>().cacheKey(); };
  EXPECT_EQ(pictureKey(), images[2].cacheKey());
  n->SetSelected(true);
  // While the node is selected, its decoration switches from ImageIndex to SelectedIndex.
  EXPECT_EQ(pictureKey(), images[3].cacheKey());
}

TEST_F(TreeViewTest, NodeDragNamesItsTreeAndNothingElse) {
  // A drag built by the model names the view it came from.
  std::unique_ptr<QMimeData> data(view->model()->mimeData({view->IndexOf(root->Item(0))}));
  ASSERT_TRUE(data);
  EXPECT_EQ(TMyTreeView::DragSource(data.get()), view.get());
  QMimeData forged;
  // Data made by hand with the node MIME type was not made by any view, so no source is found.
  forged.setData(TMyTreeView::kNodeMimeType, "1:12345");
  EXPECT_EQ(TMyTreeView::DragSource(&forged), nullptr);
}
