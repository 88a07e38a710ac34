/*
 * Adds controls and behaviours to objects that callers pass in: the painting screen, a library
 * card and a completion dialog. For the painting screen, buttons go into the top bar and
 * behaviours onto the board object and the palette bar, joined by the pointers in PaintingScreen.
 * Click handlers hold raw pointers or references and forward the click, so what they point at must
 * outlive the buttons. The help overlay, the page dots' row and the card's badges start hidden.
 */
#include "app/player_features_builder.h"

#include <string>

#include "app/icons.h"
#include "app/painting_screen.h"
#include "app/top_bar_layout.h"
#include "app/ui_builder.h"
#include "board/board.h"
#include "board/bottom_buttons.h"
#include "board/find_next.h"
#include "board/key_bindings.h"
#include "board/keyboard_play.h"
#include "board/page_dots.h"
#include "board/painting_time.h"
#include "board/pattern_view.h"
#include "board/progress_view.h"
#include "board/snap_scroll_rect.h"
#include "board/time_lapse_player.h"
#include "board/zoom_hint.h"
#include "engine/game_object.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/stack_layout.h"
#include "engine/ui/text.h"
#include "engine/world.h"
#include "library/card_badge.h"
#include "library/completion_extras.h"

namespace tesserae {

namespace {

constexpr Color kInk{0.16f, 0.16f, 0.2f, 1};
constexpr Color kAccent = ui::kAccent;
constexpr Color kDim{0, 0, 0, 0.55f};
constexpr Color kPanel = ui::kPanel;
constexpr int kHelpSortingOrder = 60;  // over the completion dialog and the dialogs

// The help gets a root canvas of its own, so its sorting order applies to it alone and hiding the
// painting screen's canvas does not hide it.
GameObject* BuildHelpOverlay(World& w) {
  GameObject* canvas = w.CreateUIObject("HelpCanvas");
  canvas->AddComponent<Canvas>()->sortingOrder = kHelpSortingOrder;
  auto* scaler = canvas->AddComponent<CanvasScaler>();
  scaler->referenceResolution = {1080, 1920};
  scaler->matchWidthOrHeight = 1;
  GameObject* overlay = MakeStretched(canvas, "HelpOverlay");
  AddImage(overlay, kDim);
  Button* dismiss = overlay->AddComponent<Button>();
  // Hides the overlay but leaves its canvas active, so activating the overlay again is enough to
  // bring the help back.
  dismiss->onClick.AddListener([overlay] { overlay->SetActive(false); });
  const auto& lines = KeyBindings::Help();
  // As wide as the narrowest window allows; the keys right-aligned against the
  // actions, both columns kept a panel's padding from its edges, and each row tall
  // enough for an action that wraps onto a second line.
  constexpr float kWidth = 1000, kPad = ui::kSpaceL, kKeysWidth = 320, kRowH = 88;
  // Rows start 136 below the panel's top: the first is centred at 180 and is 88 high. The height
  // allows 200 + kSpaceM besides the rows, which leaves 64 + kSpaceM under the last one, however
  // many there are.
  const float height = 200 + ui::kSpaceM + kRowH * static_cast<float>(lines.size());
  // What is left of the width after both paddings, the keys column and one kSpaceM between the
  // columns.
  const float actionsWidth = kWidth - 2 * kPad - kKeysWidth - ui::kSpaceM;
  GameObject* panel = MakeCentred(overlay, "HelpPanel", {0, 0}, {kWidth, height});
  MakeRounded(AddImage(panel, kPanel, false), ui::kPanelRadius);
  AddLabel(MakeCentred(panel, "Title", {0, height / 2 - 80}, {kWidth - 2 * kPad, 80}), "Keyboard keys",
           ui::kTypeHeading, kInk);
  for (size_t i = 0; i < lines.size(); ++i) {
    const float y = height / 2 - 180 - kRowH * static_cast<float>(i);
    // Positions are measured from the panel's centre to the column's centre. The keys column ends
    // at kPad - 180 and the actions column starts at kPad - 180 + kSpaceM, so the gap holds if the
    // padding changes.
    const float keysX = -kWidth / 2 + kPad + kKeysWidth / 2;
    Text* keys =
        AddLabel(MakeCentred(panel, "Keys", {keysX, y}, {kKeysWidth, kRowH}), lines[i].keys, ui::kTypeBody, kInk);
    keys->alignment = TextAnchor::MiddleRight;
    const float actionsX = kWidth / 2 - kPad - actionsWidth / 2;
    Text* what = AddLabel(MakeCentred(panel, "Action", {actionsX, y}, {actionsWidth, kRowH}), lines[i].action,
                          ui::kTypeBody, ui::kMuted);
    what->alignment = TextAnchor::MiddleLeft;
  }
  overlay->SetActive(false);
  return overlay;
}

}  // namespace

// Needs s.board, which is used without a check. Without a top bar the buttons go on the canvas;
// without a palette scroll view the page dots are left out and e.pageDots is not set here.
PaintingExtras BuildPaintingExtras(World& w, PaintingScreen& s) {
  PaintingExtras e;
  GameObject* top = s.topTr ? s.topTr->gameObject : s.canvas;
  // From the right: find, print, then the progress, each a touch area and a gap apart.
  constexpr float kEdge = 30, kSide = 110, kPitch = kSide + ui::kGap + (ui::kTouch - kSide);
  // The pitch comes to kTouch + kGap. Each touch area spreads (kTouch - 110) / 2 past both sides
  // of its button, so neighbouring areas stay kGap apart. Two pitches from the edge leave room for
  // the find and print buttons.
  GameObject* progress =
      MakeRect(top, "ProgressText", {1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-(kEdge + 2 * kPitch), 0}, {140, 110});
  e.progressText = AddLabel(progress, "0%", 42, kInk);
  GameObject* find = MakeRect(top, "FindNextButton", {1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-kEdge, 0}, {kSide, kSide});
  e.findNextButton = AddButton(find, ui::kButton);
  AddIcon(MakeCentred(find, "Icon", {0, 0}, {72, 72}), Icon::Find, Color::White());

  // The printable sheet of the picture on the board, finished or not.
  GameObject* sheet =
      MakeRect(top, "SheetButton", {1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-(kEdge + kPitch), 0}, {kSide, kSide});
  Button* sheetButton = AddButton(sheet, ui::kButton);
  AddIcon(MakeCentred(sheet, "Icon", {0, 0}, {72, 72}), Icon::Print, Color::White());
  // A static call, so it works without the CompletionExtras component that BuildCompletionExtras
  // adds to the dialog. The world is captured by reference.
  sheetButton->onClick.AddListener([&w] { CompletionExtras::SharePrintSheet(w); });
  // The space taken at the right: edge, two buttons, the 140-unit progress text and a gap. A
  // change to any of those sizes must be carried into this sum.
  if (auto* bar = top->GetComponent<TopBarLayout>()) bar->right = kEdge + 2 * kPitch + 140 + ui::kGap;

  GameObject* boardObject = s.board->gameObject();
  // Components added to the board object become active and inactive with it, so they follow the
  // painting screen being shown or hidden.
  e.findNext = boardObject->AddComponent<FindNext>();
  e.findNext->board = s.board;
  e.findNext->bottomButtons = s.bottomButtons;
  // A local copy of the pointer for the handler to capture. Capturing e by reference would dangle
  // once this function returns.
  FindNext* findNext = e.findNext;
  e.findNextButton->onClick.AddListener([findNext] { findNext->Go(); });

  e.progress = boardObject->AddComponent<ProgressView>();
  e.progress->board = s.board;
  e.progress->bottomButtons = s.bottomButtons;
  e.progress->progressText = e.progressText;

  auto* patterns = boardObject->AddComponent<PatternView>();
  patterns->board = s.board;
  patterns->bottomButtons = s.bottomButtons;

  // Built before KeyboardPlay is wired, since that component is given the overlay.
  e.helpOverlay = BuildHelpOverlay(w);
  e.keyboard = boardObject->AddComponent<KeyboardPlay>();
  e.keyboard->board = s.board;
  e.keyboard->bottomButtons = s.bottomButtons;
  e.keyboard->findNext = e.findNext;
  e.keyboard->helpOverlay = e.helpOverlay;

  if (s.bottomButtons && s.bottomButtons->scrollRect) {
    GameObject* bar = s.bottomButtons->gameObject();
    // BuildPaletteBar puts SnapScrollRect on the same object as the scroll view. Both arrow
    // handlers call through this pointer, so it must be found.
    auto* snap = s.bottomButtons->scrollRect->gameObject()->GetComponent<SnapScrollRect>();
    e.pageDots = bar->AddComponent<PageDots>();
    e.pageDots->snap = snap;
    e.pageDots->view = &s.bottomButtons->scrollRect->transform();
    e.pageDots->row = MakeRect(bar, "PageDots", {0.5f, 0}, {0.5f, 0}, {0.5f, 0.5f}, {0, 0}, {600, 56});
    // Chevrons on small dark keys, drawn a touch area wide, as tall as the row.
    auto arrow = [&](const char* name, Icon icon, float x) {
      GameObject* o = MakeCentred(e.pageDots->row, name, {x, 0}, {ui::kTouch, 56});
      Button* b = AddButton(o, ui::kButton);
      AddIcon(MakeCentred(o, "Icon", {0, 0}, {48, 48}), icon, Color::White());
      return b;
    };
    // The row is 600 wide, reaching 300 either side of its centre, so each arrow's centre lies 50
    // in from an end and the space between is left for the dots.
    Button* previous = arrow("PreviousPageButton", Icon::Back, -250);
    Button* next = arrow("NextPageButton", Icon::Forward, 250);
    previous->onClick.AddListener([snap] { snap->PreviousPage(); });
    next->onClick.AddListener([snap] { snap->NextPage(); });
    e.pageDots->previous = previous->gameObject();
    e.pageDots->next = next->gameObject();
    e.pageDots->row->SetActive(false);
  }

  e.paintingTime = boardObject->AddComponent<PaintingTime>();
  e.paintingTime->board = s.board;
  boardObject->AddComponent<ZoomHint>()->board = s.board;

  e.timeLapsePlayer = boardObject->AddComponent<TimeLapsePlayer>();
  // Shares the board's own completion picture object, so the player and the board act on the same
  // one.
  e.timeLapsePlayer->completeArt = s.completeArt;
  return e;
}

// The percent plate and the done badge share the lower left corner, so they would overlap if both
// were shown. Watch sits at the lower right; a card must be over 264 units wide (12 + 120 + 120 +
// 12) to keep it apart from the percent plate.
void AddCardBadge(GameObject* card, LibraryItem* item) {
  auto* badge = card->AddComponent<CardBadge>();
  badge->item = item;
  badge->percentPlate = MakeRect(card, "Progress", {0, 0}, {0, 0}, {0, 0}, {12, 12}, {120, 56});
  MakeRounded(AddImage(badge->percentPlate, kAccent, false), ui::kRadius);
  // Starts empty; the badge component holds the label to fill in.
  badge->percentText = AddLabel(MakeStretched(badge->percentPlate, "Label"), "", 34, Color::White());
  badge->percentPlate->SetActive(false);
  badge->doneBadge = MakeRect(card, "Done", {0, 0}, {0, 0}, {0, 0}, {12, 12}, {64, 64});
  MakeRounded(AddImage(badge->doneBadge, {0.13f, 0.55f, 0.27f, 1}, false), ui::kRadius);
  AddLabel(MakeStretched(badge->doneBadge, "Label"), "\u2713", 40, Color::White());
  badge->doneBadge->SetActive(false);
  GameObject* watch = MakeRect(card, "Watch", {1, 0}, {1, 0}, {1, 0}, {-12, 12}, {120, 56});
  Button* b = AddButton(watch, ui::kButton);
  AddLabel(MakeStretched(watch, "Label"), "Watch", 30, Color::White());
  b->onClick.AddListener([badge] { badge->OnWatch(); });
  watch->SetActive(false);
  badge->watchButton = watch;
}

void BuildCompletionExtras(World&, GameObject* dialog, GameController* controller, TimeLapsePlayer* player) {
  // Labelled icon buttons, a gap apart, in a row of the dialog's stack before Close.
  constexpr Vec2 kCell{180, 180};
  constexpr float kIcon = 84;
  const float rowWidth = 4 * kCell.x + 3 * ui::kGap;
  GameObject* row = MakeRect(dialog, "CompletionExtras", {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, 0}, {rowWidth, kCell.y});
  if (auto* stack = dialog->GetComponent<StackLayout>()) {
    auto& items = stack->items;
    // Inserts before the last item, so with title, picture and Close the row becomes third and
    // Close stays last. An empty list has no last item, and end() - 1 would be invalid, so the row
    // is simply appended.
    items.insert(items.empty() ? items.end() : items.end() - 1, &row->transform());
    // The items changed, so the stack is laid out again. A dialog without a StackLayout keeps the
    // row at its top centre.
    stack->SetLayout();
  }
  auto* extras = dialog->AddComponent<CompletionExtras>();
  extras->controller = controller;
  extras->player = player;
  struct Entry {
    const char* name;
    const char* label;
    Icon icon;
    // A pointer to member function lets one loop bind a different action to each button.
    void (CompletionExtras::*action)();
  };
  const Entry entries[] = {{"WatchButton", "Watch", Icon::Watch, &CompletionExtras::OnWatch},
                           {"ShareGifButton", "GIF", Icon::Share, &CompletionExtras::OnShareGif},
                           {"SharePngButton", "PNG", Icon::Download, &CompletionExtras::OnSharePng},
                           {"PrintSheetButton", "Sheet", Icon::Print, &CompletionExtras::OnPrintSheet}};
  // Centre of the first cell. With a gap g the four centres fall at -(270 + 1.5g), -(90 + 0.5g),
  // 90 + 0.5g and 270 + 1.5g, even about the row's middle.
  float x = -(rowWidth - kCell.x) / 2;
  for (const Entry& entry : entries) {
    GameObject* o = MakeCentred(row, entry.name, {x, 0}, kCell);
    Button* b = AddButton(o, kAccent);
    // In a cell reaching from -90 to 90 the icon covers -16 to 68 and the label -83 to -33, so
    // they stay 17 apart.
    AddIcon(MakeCentred(o, "Icon", {0, 26}, {kIcon, kIcon}), entry.icon, Color::White());
    AddLabel(MakeCentred(o, "Label", {0, -58}, {kCell.x - 16, 50}), entry.label, ui::kTypeCaption, Color::White());
    // Copied out of the entry because the table is local and the handler outlives it.
    auto action = entry.action;
    b->onClick.AddListener([extras, action] { (extras->*action)(); });
    // Compared as strings, since == on two char pointers compares addresses. Only these two
    // buttons are kept in extras; renaming one in the table without changing the test leaves its
    // field unset.
    if (std::string(entry.name) == "WatchButton") extras->watchButton = b->gameObject();
    if (std::string(entry.name) == "ShareGifButton") extras->gifButton = b->gameObject();
    x += kCell.x + ui::kGap;
  }
}

}  // namespace tesserae
