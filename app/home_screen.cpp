/*
 * Builds the home canvas with its header, three tab panels and footer, the completion dialog on a
 * canvas of its own, and the function that makes library items. BuildHomeScreen creates the
 * objects and returns pointers to them; BindHomeScreen then hands those to the GameController and
 * attaches the clicks that need it, so the screen is ready only after both have run. Sizes are in
 * canvas units, with y up, and later siblings are drawn over earlier ones. The tab, plus and
 * padlock icons come from shape functions sampled into small textures.
 */
#include "app/home_screen.h"

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>

#include "app/icons.h"
#include "app/player_features_builder.h"
#include "app/toast_clearance.h"
#include "app/ui_builder.h"
#include "audio/sound.h"
#include "dialogs/dialog_controller.h"
#include "engine/game_object.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/graphic.h"
#include "engine/ui/grid_layout_group.h"
#include "engine/ui/image.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/stack_layout.h"
#include "engine/ui/text.h"
#include "engine/world.h"
#include "library/completion_reward.h"
#include "library/footer_button.h"
#include "library/library_item.h"

namespace tesserae {

namespace {

constexpr Color kCard{1, 1, 1, 1};
constexpr Color kPlaceholderPicture{0.88f, 0.88f, 0.90f, 1};
constexpr Color kBadge{0.15f, 0.15f, 0.20f, 0.85f};
constexpr Color kOverlay{0, 0, 0, 0.6f};
constexpr int kCompleteSortingOrder = 50;  // over the painting screen, under the dialogs
constexpr float kDialogWidth = 880;
constexpr float kDialogHeight = 700;  // before its stack sizes it
// With the centre 800 under the edge, a stack up to 1600 tall is wholly out of sight.
constexpr float kDialogOut = 800;     // centre below the bottom edge: at least half the tallest stack
constexpr float kPictureSide = 560;
constexpr float kIconPixels = 64;

// ------------------------------------------------------------------ drawn icons
// Small pictures drawn in code, `ink` on clear (white ones take an Image's colour as a
// tint). `inside` takes a point in the unit square (y up) and says whether it is ink.
std::shared_ptr<Sprite> DrawIcon(const std::string& name, const std::function<bool(float, float)>& inside,
                                 Color ink = Color::White()) {
  constexpr int kSize = static_cast<int>(kIconPixels);
  constexpr int kSamples = 4;  // per axis, for smooth edges
  auto texture = Texture::Create(kSize, kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      // Counts how many of the pixel's 16 sample points are ink, each taken at the middle of its
      // small cell. The first sample of the first pixel lies at 0.125 / 64 of the width.
      int hits = 0;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx)
          if (inside((x + (sx + 0.5f) / kSamples) / kSize, (y + (sy + 0.5f) / kSamples) / kSize)) ++hits;
      if (hits == 0) continue;
      const float a = static_cast<float>(hits) / (kSamples * kSamples);
      // Only the alpha is scaled: 8 hits of 16 give half the ink's alpha with its colour
      // unchanged, so edges fade without darkening.
      texture->SetPixel(x, y, {ink.r, ink.g, ink.b, ink.a * a});
    }
  auto sprite = Sprite::Create(texture);
  if (sprite) sprite->name = name;
  return sprite;
}

// Clamping finds the nearest point of the box shrunk by `r`, and the point is inside when it is no
// further than `r` from there. In a box from 0 to 1 with r = 0.25, the corner (0, 0) is 0.354 away
// from (0.25, 0.25) and falls outside, while (0, 0.5) is exactly 0.25 away and counts. `r` must
// not exceed half of either side, or clamp gets its limits the wrong way round.
bool RoundedBox(float x, float y, float x0, float y0, float x1, float y1, float r) {
  const float cx = std::clamp(x, x0 + r, x1 - r), cy = std::clamp(y, y0 + r, y1 - r);
  return x >= x0 && x <= x1 && y >= y0 && y <= y1 && std::hypot(x - cx, y - cy) <= r;
}

bool LibraryShape(float x, float y) {
  for (float ox : {0.12f, 0.54f})
    for (float oy : {0.12f, 0.54f})
      if (RoundedBox(x, y, ox, oy, ox + 0.34f, oy + 0.34f, 0.06f)) return true;
  return false;
}

// The heart curve (u² + v² - 1)³ = u²v³, with the ink inside it. Above the middle the right side
// is positive and swells the circle into two lobes; below, it is negative and pulls the circle in
// to a point. That point is at v = -1, which is y = 0.45 - 1 / 2.6, about 0.065, so it stays
// inside the icon.
bool HeartShape(float x, float y) {
  const float u = (x - 0.5f) * 2.6f, v = (y - 0.45f) * 2.6f;
  const float k = u * u + v * v - 1;
  return k * k * k - u * u * v * v * v <= 0;
}

// A ring 0.08 thick around a cross. The arms reach 0.26 from the centre and the ring starts at
// 0.38, which leaves a clear band between them.
bool PlusShape(float x, float y) {
  const float d = std::hypot(x - 0.5f, y - 0.5f);
  const bool bar = (std::fabs(x - 0.5f) < 0.07f && std::fabs(y - 0.5f) < 0.26f) ||
                   (std::fabs(y - 0.5f) < 0.07f && std::fabs(x - 0.5f) < 0.26f);
  return (d <= 0.46f && d >= 0.38f) || bar;
}

// The shackle is the upper half of a ring whose centre lies on the body's top edge, so the two
// meet there. The keyhole, a disc with a slot below it, is cut from the body only.
bool PadlockShape(float x, float y) {
  const bool body = RoundedBox(x, y, 0.18f, 0.08f, 0.82f, 0.56f, 0.08f);
  const float r = std::hypot(x - 0.5f, y - 0.56f);
  const bool shackle = y >= 0.56f && r <= 0.28f && r >= 0.17f;
  const bool keyhole =
      std::hypot(x - 0.5f, y - 0.36f) <= 0.07f || (std::fabs(x - 0.5f) < 0.03f && y > 0.18f && y < 0.36f);
  return (body && !keyhole) || shackle;
}

// ------------------------------------------------------------------ building blocks

Text* AddText(GameObject* parent, const std::string& name, const std::string& text, float fontSize, Color color,
              Vec2 position, Vec2 size, TextAnchor alignment = TextAnchor::MiddleCenter) {
  Text* t = AddLabel(MakeCentred(parent, name, position, size), text, fontSize, color);
  t->alignment = alignment;
  return t;
}

// Makes the looks only; BindHomeScreen attaches the clicks of the buttons built with this.
Button* MakeButton(GameObject* parent, const std::string& name, const std::string& label, Vec2 position, Vec2 size,
                   Color color) {
  Button* button = AddButton(MakeCentred(parent, name, position, size), color);
  AddText(button->gameObject(), "Label", label, 44, Color::White(), {0, 0}, size);
  return button;
}

// A vertical scroll view filling its parent, with a grid as its content.
GridLayoutGroup* MakeScrollGrid(GameObject* parent, const std::string& scrollName, const std::string& gridName,
                                float spacing, ScrollRect*& scroll) {
  // Two results come back: the grid as the return value, its scroll view through `scroll`.
  GameObject* view = MakeStretched(parent, scrollName);
  AddImage(view, Color::Clear());  // catches drags between the cells
  scroll = view->AddComponent<ScrollRect>();
  scroll->horizontal = false;
  scroll->vertical = true;
  // Anchored along the view's top edge with the pivot there too, so the content takes the view's
  // width and gains height downwards only. It starts with no height.
  GameObject* content = MakeRect(view, gridName, {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 0});
  scroll->content = &content->transform();
  auto* grid = content->AddComponent<GridLayoutGroup>();
  grid->spacing = {spacing, spacing};
  grid->padding.top = static_cast<int>(spacing);
  // Twice the spacing, so the last row can be scrolled clear of the edge. The cast drops
  // fractions: a spacing of 20.5 gives 20 above and 41 below.
  grid->padding.bottom = static_cast<int>(spacing * 2);
  grid->startCorner = GridLayoutGroup::Corner::UpperLeft;
  grid->startAxis = GridLayoutGroup::Axis::Horizontal;
  grid->childAlignment = TextAnchor::UpperLeft;
  grid->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
  grid->constraintCount = 2;
  return grid;
}

FooterButton* MakeFooterButton(GameObject* footer, int index, const std::string& name, const std::string& label,
                               bool (*shape)(float, float)) {
  // Each tab takes a third of the footer: index 1 runs from 0.333 to 0.667. The 3 has to match the
  // number of tabs BuildHomeScreen makes.
  const float left = index / 3.0f, right = (index + 1) / 3.0f;
  GameObject* o = MakeRect(footer, name, {left, 0}, {right, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  Image* background = AddImage(o, Color::Clear());
  // Neighbouring tabs keep the least gap between their touch areas.
  background->raycastPadding = {ui::kGap / 2, 0, ui::kGap / 2, 0};
  auto* button = o->AddComponent<Button>();
  // The clear background is the button's graphic, so the tab is pressed over its whole area and
  // not just on the icon.
  button->targetGraphic = background;
  auto* footerButton = o->AddComponent<FooterButton>();
  GameObject* iconObject = MakeCentred(o, "Icon", {0, 22}, {kIconPixels * 1.2f, kIconPixels * 1.2f});
  footerButton->icon = AddImage(iconObject, Color::White(), false);
  footerButton->icon->preserveAspect = true;
  footerButton->text = AddText(o, "Label", label, 34, ui::kMuted, {0, -52}, {300, 50});
  // The ink is drawn into each sprite, so the icon's Image stays white and its tint changes
  // nothing.
  footerButton->iconOn = DrawIcon(name + "_on", shape, ui::kAccent);
  footerButton->iconOff = DrawIcon(name + "_off", shape, ui::kMuted);
  // Comes after the icon, the label and both sprites are set, so that they are there for the
  // switch to the off look.
  footerButton->SetActive(false);
  button->onClick.AddListener([footerButton] { footerButton->OnClick(); });
  return footerButton;
}

// ------------------------------------------------------------------ the item template

LibraryItem* BuildLibraryItem(World& world, const std::shared_ptr<Sprite>& padlock) {
  // Each call makes a fresh item without a parent, so the caller has to place it in a grid or in
  // the waiting area.
  GameObject* root = world.CreateUIObject("LibraryItem");
  root->transform().sizeDelta = {300, 300};
  Image* card = AddImage(root, kCard);
  auto* button = root->AddComponent<Button>();
  button->targetGraphic = card;

  GameObject* picture = MakeCentred(root, "Picture", {0, 0}, {270, 270});
  // The picture is 270 wide on a card of 300, which leaves a border of 15 on each side. The grey
  // shows until a picture is set.
  Image* image = AddImage(picture, kPlaceholderPicture, false);
  image->preserveAspect = true;

  // Anchor and pivot are both the top right corner, so the badge stays 12 in from the top and
  // right edges whatever size the grid gives the card.
  GameObject* badge = MakeRect(root, "AdLocked", {1, 1}, {1, 1}, {1, 1}, {-12, -12}, {72, 72});
  AddImage(badge, kBadge, false);
  GameObject* lockIcon = MakeCentred(badge, "Padlock", {0, 0}, {52, 52});
  AddImage(lockIcon, Color::White(), false)->sprite = padlock;
  badge->SetActive(false);

  auto* item = root->AddComponent<LibraryItem>();
  item->image = image;
  item->adLocked = badge;
  // The item sits on the same object as its button, so the pointer held here goes when the button
  // does.
  button->onClick.AddListener([item] { item->OnClick(); });
  AddCardBadge(root, item);
  return item;
}

// ------------------------------------------------------------------ the completion dialog

// Anchored at the top centre of a stacked dialog.
GameObject* MakeStackItem(GameObject* parent, const std::string& name, Vec2 size) {
  return MakeRect(parent, name, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, 0}, size);
}

// The finished picture first: large, with the confetti over it; then the title, what
// the player did, and the buttons, each row a touch area tall and a gap apart.
void BuildCompleteDialog(World& world, HomeScreen& s, float topInset) {
  s.completeCanvas = world.CreateUIObject("CompleteCanvas");
  s.completeCanvas->AddComponent<Canvas>()->sortingOrder = kCompleteSortingOrder;
  auto* scaler = s.completeCanvas->AddComponent<CanvasScaler>();
  scaler->referenceResolution = {1080, 1920};
  // 1 means that height alone sets the scale: on a screen 2880 pixels tall one unit is 1.5 pixels,
  // however wide the screen is.
  scaler->matchWidthOrHeight = 1;

  // The pivot is at the bottom, so the negative height is taken off the top. With an inset of 160
  // the overlay covers the lower 1760 of 1920 units.
  s.dialogOverlay = MakeRect(s.completeCanvas, "CompleteOverlay", {0, 0}, {1, 1}, {0.5f, 0}, {0, 0}, {0, -topInset});
  AddImage(s.dialogOverlay, kOverlay);  // takes the board's pointer while the dialog is up
  s.dialogOverlay->SetActive(false);

  // Shown: centred. Hidden: below the bottom edge, whatever the screen's height.
  s.completeInTr = &MakeCentred(s.completeCanvas, "CompleteInPos", {0, 0}, {0, 0})->transform();
  s.completeOutTr =
      &MakeRect(s.completeCanvas, "CompleteOutPos", {0.5f, 0}, {0.5f, 0}, {0.5f, 0.5f}, {0, -kDialogOut}, {0, 0})
           ->transform();

  s.completeDialog = MakeCentred(s.completeCanvas, "CompleteDialog", {0, 0}, {kDialogWidth, kDialogHeight});
  MakeRounded(AddImage(s.completeDialog, ui::kPanel), ui::kPanelRadius);
  auto* stack = s.completeDialog->AddComponent<StackLayout>();
  stack->width = kDialogWidth;
  stack->paddingTop = stack->paddingBottom = ui::kSpaceM;
  stack->columnGap = 0;
  // Makes a row and enters it in the stack, so the order of these calls is the order of the rows
  // from the top. A child made without it would not be laid out.
  auto item = [&](const std::string& name, Vec2 size) {
    GameObject* o = MakeStackItem(s.completeDialog, name, size);
    stack->items.push_back(&o->transform());
    return o;
  };

  auto* reward = s.completeDialog->AddComponent<CompletionReward>();
  // The frame is larger than the picture by kSpaceS on each side. The picture below stretches to
  // the frame less that margin, which brings it back to 560.
  GameObject* frame = item("PictureFrame", {kPictureSide + 2 * ui::kSpaceS, kPictureSide + 2 * ui::kSpaceS});
  MakeRounded(AddImage(frame, ui::kBar, false), ui::kRadius);
  GameObject* picture = MakeStretched(frame, "Picture");
  picture->transform().sizeDelta = {-2 * ui::kSpaceS, -2 * ui::kSpaceS};
  reward->picture = AddImage(picture, Color::White(), false);
  reward->picture->preserveAspect = true;
  // Made after the picture, in the same frame, so that it is drawn over it. It stays off until the
  // reward needs it.
  reward->confetti = MakeStretched(frame, "ConfettiLayer");
  reward->confetti->SetActive(false);

  AddLabel(item("Title", {800, 90}), "Well done!", ui::kTypeTitle, ui::kInk);
  reward->stats = AddLabel(item("Stats", {800, 60}), "", ui::kTypeBody, ui::kMuted);

  GameObject* shareRow = item("ShareRow", {kDialogWidth, ui::kTouch});
  // The single Share button and the Share and Replay pair take the same place in the row. They are
  // kept apart as shareButton and shareAndReplayGroup so that the controller can show one without
  // the other.
  s.shareAloneButton = MakeButton(shareRow, "ShareButton", "Share", {0, 0}, {420, ui::kTouch}, ui::kAccent);
  s.shareButton = s.shareAloneButton->gameObject();
  s.shareAndReplayGroup = MakeCentred(shareRow, "ShareAndReplay", {0, 0}, {kDialogWidth, ui::kTouch});
  constexpr float kHalf = 340;
  // The two centres lie half a button and half a gap from the middle. With a gap of 20 they are at
  // -180 and 180, and the inner edges at -10 and 10.
  s.groupShareButton = MakeButton(s.shareAndReplayGroup, "ShareButton", "Share", {-(kHalf + ui::kGap) / 2, 0},
                                  {kHalf, ui::kTouch}, ui::kAccent);
  s.replayButton = MakeButton(s.shareAndReplayGroup, "ReplayButton", "Replay", {(kHalf + ui::kGap) / 2, 0},
                              {kHalf, ui::kTouch}, ui::kAccent);

  // The extras' row (BuildCompletionExtras) goes in before Close.
  GameObject* closeRow = item("CloseRow", {kDialogWidth, ui::kTouch});
  s.closeButton = MakeButton(closeRow, "CloseButton", "Close", {0, 0}, {320, ui::kTouch}, ui::kSecondary);
  // The rows have no positions of their own until this runs, so it comes after the last one has
  // been added.
  stack->SetLayout();
  s.completeDialog->SetActive(false);
}

}  // namespace

// The pointers returned do not own anything: the objects belong to the world and go when the scene
// is replaced.
HomeScreen BuildHomeScreen(World& w, const HomeScreenOptions& options) {
  HomeScreen s;
  s.canvas = w.CreateUIObject("HomeCanvas");
  s.canvas->AddComponent<Canvas>();
  auto* scaler = s.canvas->AddComponent<CanvasScaler>();
  scaler->referenceResolution = {1080, 1920};
  scaler->matchWidthOrHeight = 1;

  GameObject* background = MakeStretched(s.canvas, "HomeBackground");
  AddImage(background, ui::kBackground, false);

  // New catalogue pictures wait here, unseen and untouchable, until both images are in.
  GameObject* waiting = MakeCentred(s.canvas, "DownloadingItems", {0, 0}, {0, 0});
  auto* hidden = waiting->AddComponent<CanvasGroup>();
  // Alpha only stops the drawing; the two settings below are needed as well, or unseen items could
  // still take presses.
  hidden->alpha = 0;
  hidden->interactable = false;
  hidden->blocksRaycasts = false;
  s.downloadingItemsTr = &waiting->transform();

  // The tab panels fill the space between the header and the footer.
  const float top = options.headerHeight, bottom = options.footerHeight;
  // The height shrinks by both bars and the centre moves by half their difference. With a header
  // of 160 and a footer of 200 on 1920 units, the centre rises by 20 and the panel runs from 200
  // to 1760.
  auto panel = [&](const std::string& name) {
    return MakeRect(s.canvas, name, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, (bottom - top) / 2}, {0, -(top + bottom)});
  };
  GameObject* library = panel("LibraryPanel");
  s.libraryGrid = MakeScrollGrid(library, "LibraryScroll", "LibraryGrid", options.gridSpacing, s.libraryScroll);

  GameObject* works = panel("MyWorksPanel");
  s.myWorkGrid = MakeScrollGrid(works, "MyWorkScroll", "MyWorkGrid", options.gridSpacing, s.myWorkScroll);
  s.nowork = MakeCentred(works, "NoWork", {0, 0}, {900, 300});
  AddText(s.nowork, "Message", "Nothing painted yet.\nPick a picture in the library to start.", 44, ui::kMuted, {0, 0},
          {900, 300});
  s.nowork->SetActive(false);

  GameObject* create = panel("CreatePanel");
  s.createListItems = MakeStretched(create, "CreateListItems");
  s.createGrid = MakeScrollGrid(s.createListItems, "CreateScroll", "CreateGrid", options.gridSpacing, s.createScroll);
  // The first child of the grid, so Create takes the first cell and the player's own puzzles
  // follow it.
  GameObject* createCell = w.CreateUIObject("CreateButton", s.createGrid->gameObject());
  Image* createCard = AddImage(createCell, kCard);
  s.createButton = createCell->AddComponent<Button>();
  s.createButton->targetGraphic = createCard;
  GameObject* plus = MakeCentred(createCell, "Icon", {0, 30}, {140, 140});
  AddImage(plus, ui::kAccent, false)->sprite = DrawIcon("create", PlusShape);
  AddText(createCell, "Label", "Create", 40, ui::kInk, {0, -90}, {300, 60});
  // Beside the list and not inside it, so the list can be hidden while the create screen shows in
  // the same panel.
  s.createScreen = MakeStretched(create, "CreateScreen");
  s.createScreen->SetActive(false);
  // Must keep the order of the footer's tabs, as the two are matched by index.
  s.tabContents = {library, works, create};

  // Header and footer last, so scrolled cells pass under them.
  GameObject* header = MakeRect(s.canvas, "Header", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, top});
  AddImage(header, ui::kBar);
  header->AddComponent<ToastClearance>();
  AddText(header, "Title", "Tesserae", 72, ui::kInk, {0, 0}, {600, top});
  GameObject* settings = MakeRect(header, "SettingsButton", {1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-30, 0}, {110, 110});
  // Clear, catching the pointer; the gear drawn on it.
  Image* gear = AddImage(settings, Color::Clear());
  AddIcon(MakeCentred(settings, "Icon", {0, 0}, {100, 100}), Icon::Settings, ui::kInk);
  gear->minRaycastSize = {ui::kTouch, ui::kTouch};
  s.settingsButton = settings->AddComponent<Button>();
  s.settingsButton->targetGraphic = gear;

  // The footer's children are its tabs only: a tab's index is its sibling index.
  GameObject* footer = MakeRect(s.canvas, "Footer", {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, bottom});
  AddImage(footer, ui::kBar);
  s.footerButtons = {MakeFooterButton(footer, 0, "LibraryTab", "Library", LibraryShape),
                     MakeFooterButton(footer, 1, "MyWorksTab", "My works", HeartShape),
                     MakeFooterButton(footer, 2, "CreateTab", "Create", PlusShape)};
  // MakeFooterButton draws the icons in these same colours; setting them here gives the button the
  // matching pair for its two states.
  for (FooterButton* b : s.footerButtons) {
    b->colorOn = ui::kAccent;
    b->colorOff = ui::kMuted;
  }

  BuildCompleteDialog(w, s, options.overlayTopInset);

  // Drawn once. The function below holds it and hands the same sprite to each item it makes.
  auto padlock = DrawIcon("padlock", PadlockShape);
  s.libraryItemPrefab = [padlock](World& world) { return BuildLibraryItem(world, padlock); };
  return s;
}

// Call it once for each screen built: it adds listeners and does not replace them, so a second
// call would make one press act twice.
void BindHomeScreen(const HomeScreen& s, GameController& c) {
  c.canvasTr = &s.canvas->transform();
  c.footerbuttons = s.footerButtons;
  c.gridLayout = s.libraryGrid;
  c.myWorkGridLayout = s.myWorkGrid;
  c.createGridLayout = s.createGrid;
  c.libraryItemPrefab = s.libraryItemPrefab;
  c.tabContents = s.tabContents;
  c.nowork = s.nowork;
  c.shareButton = s.shareButton;
  c.shareAndReplayGroup = s.shareAndReplayGroup;
  c.canvasHome = s.canvas;
  c.completeDialog = s.completeDialog;
  c.dialogOverlay = s.dialogOverlay;
  c.completeInTr = s.completeInTr;
  c.completeOutTr = s.completeOutTr;
  c.createListItems = s.createListItems;
  c.createScreen = s.createScreen;
  c.downloadingItemsTr = s.downloadingItemsTr;

  // The listeners keep this pointer after the function has returned, so the controller has to live
  // as long as the buttons.
  GameController* controller = &c;
  s.createButton->onClick.AddListener([controller] { controller->OnCreateButtonClick(); });
  // Both Share buttons do the same; which of them the player sees depends on the layout of the
  // row.
  s.shareAloneButton->onClick.AddListener([controller] { controller->ShareCompleteGame(); });
  s.groupShareButton->onClick.AddListener([controller] { controller->ShareCompleteGame(); });
  s.replayButton->onClick.AddListener([controller] { controller->ReplayGame(); });
  s.closeButton->onClick.AddListener([controller] { controller->CloseCompleteDialog(); });
  // Needs no controller. The dialog controller is looked up at the press, and without one only the
  // sound plays.
  s.settingsButton->onClick.AddListener([] {
    Sound::PlayButton();
    if (DialogController::instance)
      DialogController::instance->ShowDialog(DialogType::Settings, DialogShow::REPLACE_CURRENT);
  });
}

}  // namespace tesserae
