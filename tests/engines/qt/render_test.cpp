// The painter canvas: what the display list asks for is what lands in the pixels.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <functional>
#include <string>
#include <vector>

#include "engines/qt/fonts.h"
#include "engines/qt/png_renderer.h"
#include "engines/qt/qt_render.h"
#include "qt_assets.h"

namespace {
using namespace veyrol;
using display::Fill;
using display::Group;
using display::ImageNode;
using display::RectNode;
using display::TextNode;

// A place in the scene and the colour it must show. Points are content units, so the test
// multiplies them by the scale and cuts off the fraction: {11.5, 30} at scale 2 reads pixel (23,
// 60).
struct Probe {
  double x, y;  // content units
  QColor expected;
};

// One row of the scene table: build fills an empty root group, and the probes are then read from
// the picture drawn at this scale.
struct SceneCase {
  const char* name;
  double scale;
  std::function<void(Group&)> build;
  std::vector<Probe> probes;
};

// GoogleTest finds this by the argument's type when it prints a parameter; without it a failing
// case would be shown as raw bytes.
void PrintTo(const SceneCase& c, std::ostream* os) { *os << c.name; }

const QColor kWhite(255, 255, 255), kRed(255, 0, 0), kBlue(0, 0, 255), kGreen(0, 255, 0), kYellow(255, 255, 0);

// Anchors the rectangle at its top left corner, so x and y are that corner and not the centre a
// node has by default. The node returned stays in the group, which lets a case chain one more
// setter, such as setAlpha or setStroke, onto the call.
RectNode& rectAt(Group& g, double x, double y, double w, double h, platform::Color c, double radius = 0) {
  auto& r = g.add<RectNode>(w, h, radius);
  r.setAnchor(0, 0);
  r.setPosition(x, y);
  r.setFillColor(c);
  return r;
}

class RenderTest : public testing::TestWithParam<SceneCase> {
 protected:
  // The image files are written once for the whole suite, before its first scene, and the folder
  // goes when the suite is torn down. Each scene still makes its own ImageCache over them, so no
  // picture read by one scene is left over for the next.
  static void SetUpTestSuite() {
    assets_ = new QTemporaryDir;
    ASSERT_TRUE(qt::testing_assets::writeDots(assets_->path()));
  }
  static void TearDownTestSuite() { delete assets_; }
  static QTemporaryDir* assets_;
};
QTemporaryDir* RenderTest::assets_ = nullptr;

TEST_P(RenderTest, PixelsMatch) {
  const SceneCase& c = GetParam();
  Group root;
  c.build(root);
  platform::DisplayMetrics metrics;
  metrics.contentWidth = 100;
  metrics.contentHeight = 80;
  qt::ImageCache images(assets_->path());
  QImage image = qt::renderToImage(root, metrics, c.scale, images);
  // Checked before any probe, and ends the test if wrong: a probe outside the picture would
  // compare an invalid colour. At scale 3 the 100 x 80 units must give 300 x 240 pixels.
  ASSERT_EQ(image.size(), QSize(static_cast<int>(100 * c.scale), static_cast<int>(80 * c.scale)));
  for (const Probe& p : c.probes) {
    QColor got = image.pixelColor(static_cast<int>(p.x * c.scale), static_cast<int>(p.y * c.scale));
    // Three steps of 255 leave room for rounding in blended edges, opacities and gradients, and
    // are still far less than the difference between any two colours a scene tells apart.
    EXPECT_NEAR(got.red(), p.expected.red(), 3) << "at " << p.x << "," << p.y;
    EXPECT_NEAR(got.green(), p.expected.green(), 3) << "at " << p.x << "," << p.y;
    EXPECT_NEAR(got.blue(), p.expected.blue(), 3) << "at " << p.x << "," << p.y;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, RenderTest,
    testing::Values(
        SceneCase{"solid_rect_anchored_at_its_centre", 2,
                  [](Group& g) {
                    // No anchor is set here, so the position is the centre: the rectangle spans 40
                    // to 60 across and 35 to 45 down. The probes at (41, 36) and (38, 40) lie just
                    // inside and just outside it.
                    auto& r = g.add<RectNode>(20, 10);
                    r.setPosition(50, 40);
                    r.setFillColor({1, 0, 0, 1});
                  },
                  {{50, 40, kRed}, {41, 36, kRed}, {38, 40, kWhite}, {50, 34, kWhite}}},
        SceneCase{"gradient_down_and_right", 1,
                  [](Group& g) {
                    auto& down = g.add<RectNode>(40, 40);
                    down.setAnchor(0, 0);
                    // Without a direction the gradient runs downwards. The first row's middle is
                    // 0.5 of 40 units in, or 1.25 %, so red has fallen from 255 to about 252 and
                    // blue has risen to about 3; the last row is the mirror of that.
                    down.setFill(Fill::linear({1, 0, 0, 1}, {0, 0, 1, 1}));
                    auto& right = g.add<RectNode>(40, 40);
                    right.setAnchor(0, 0);
                    right.setPosition(50, 0);
                    right.setFill(Fill::linear({1, 0, 0, 1}, {0, 0, 1, 1}, display::Gradient::Direction::Right));
                  },
                  {{20, 0.5, QColor(252, 0, 3)}, {20, 39.5, QColor(3, 0, 252)},
                   {50.5, 20, QColor(252, 0, 3)}, {89.5, 20, QColor(3, 0, 252)}}},
        SceneCase{"rounded_corners_stay_clear", 2,
                  [](Group& g) { rectAt(g, 10, 10, 40, 40, {0, 0, 1, 1}, 12); },
                  {{11, 11, kWhite}, {30, 30, kBlue}, {30, 11, kBlue}, {11, 30, kBlue}}},
        SceneCase{"stroke_on_the_edge",
                  2,
                  [](Group& g) { rectAt(g, 10, 10, 40, 40, {1, 1, 1, 1}).setStroke(4, {1, 0, 0, 1}); },
                  {{10, 30, kRed}, {11.5, 30, kRed}, {8.5, 30, kRed}, {14, 30, kWhite}}},
        SceneCase{"opacities_multiply_down_the_tree", 1,
                  [](Group& g) {
                    // Half of red over the white background leaves green and blue at 127.5, hence
                    // the expected 128.
                    rectAt(g, 0, 0, 20, 20, {1, 0, 0, 1}).setAlpha(0.5);
                    auto& group = g.add<Group>();
                    group.setAlpha(0.5);
                    // The group's 0.5 and the rectangle's 0.5 multiply to 0.25, so green and blue
                    // keep three quarters of 255, about 191. Were only one of the two applied, the
                    // probe would read 128.
                    rectAt(group, 30, 0, 20, 20, {1, 0, 0, 1}).setAlpha(0.5);
                    // Here the half lies in the colour's own alpha, not in the node's, and must
                    // give the same pixel as the first rectangle.
                    rectAt(g, 60, 0, 20, 20, {1, 0, 0, 0.5});
                  },
                  {{10, 10, QColor(255, 128, 128)}, {40, 10, QColor(255, 191, 191)}, {70, 10, QColor(255, 128, 128)}}},
        SceneCase{"clip_cuts_children_off", 1,
                  [](Group& g) {
                    auto& clipped = g.add<Group>();
                    clipped.setPosition(10, 10);
                    // The clip is in the group's own coordinates: with the group at (10, 10) it
                    // covers 10 to 40 on the stage. The green rectangle would reach from 5 to 65,
                    // so the white probes at 8 and 45 are places that only the clip keeps clear.
                    clipped.setClip(platform::RectF{0, 0, 30, 30});
                    rectAt(clipped, -5, -5, 60, 60, {0, 1, 0, 1});
                    rectAt(g, 60, 10, 10, 10, {1, 0, 0, 1});  // after the clip: not clipped
                  },
                  {{20, 20, kGreen}, {45, 20, kWhite}, {8, 20, kWhite}, {65, 15, kRed}}},
        SceneCase{"hidden_objects_are_not_drawn", 1,
                  [](Group& g) {
                    rectAt(g, 0, 0, 40, 40, {1, 0, 0, 1}).setVisible(false);
                    // The rectangle inside is itself visible; it must vanish because its parent is
                    // hidden.
                    auto& hidden = g.add<Group>();
                    hidden.setVisible(false);
                    rectAt(hidden, 50, 0, 40, 40, {1, 0, 0, 1});
                  },
                  {{20, 20, kWhite}, {70, 20, kWhite}}},
        SceneCase{"image_variants_by_density", 1,
                  [](Group& g) {
                    // Centred on (20, 20), the picture ends at 30, between the probes at 29 and
                    // 31. The colour tells which file was read: blue at scale 1, green for the
                    // file chosen at scales 2 and 3.
                    auto& dot = g.add<ImageNode>("dot.png", 20, 20);
                    dot.setPosition(20, 20);
                  },
                  {{20, 20, kBlue}, {29, 29, kBlue}, {31, 20, kWhite}}},
        SceneCase{"at_two_pixels_per_unit_the_2x_file", 2,
                  [](Group& g) { g.add<ImageNode>("dot.png", 20, 20).setPosition(20, 20); }, {{20, 20, kGreen}}},
        SceneCase{"no_3x_file_falls_back_to_2x", 3,
                  [](Group& g) { g.add<ImageNode>("dot.png", 20, 20).setPosition(20, 20); }, {{20, 20, kGreen}}},
        SceneCase{"image_fill_and_missing_images", 1,
                  [](Group& g) {
                    // The image fill takes the place of the red one set by rectAt, so no red may
                    // be left under the yellow.
                    rectAt(g, 0, 0, 30, 30, {1, 0, 0, 1}).setFill(Fill::imageFill("sub/square.png"));
                    // A picture that cannot be found draws nothing: the background stays white and
                    // the rest of the scene is still drawn.
                    g.add<ImageNode>("nowhere.png", 20, 20).setPosition(60, 20);
                  },
                  {{15, 15, kYellow}, {60, 20, kWhite}}}),
    [](const testing::TestParamInfo<SceneCase>& info) { return std::string(info.param.name); });

// Texts: drawn in their colour, where their box is, aligned in it.
int colouredPixels(const QImage& image, QRect area, QColor colour) {
  // QRect's right() and bottom() are the last column and row inside it, so both loops include
  // them. A pixel counts when each channel is less than 60 away: the solid parts of a letter do,
  // its faint smoothed edges over white do not.
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      QColor c = image.pixelColor(x, y);
      if (std::abs(c.red() - colour.red()) < 60 && std::abs(c.green() - colour.green()) < 60 &&
          std::abs(c.blue() - colour.blue()) < 60)
        ++n;
    }
  return n;
}

TEST(RenderText, DrawnInsideItsBoxAndAligned) {
  // The window's own measurer, as a runtime hands it to its display tree.
  display::DisplayContext context([](const platform::TextStyle& s, std::string_view t, double w) {
    // The 2 is the scale the picture is rendered at below, so the text is measured for the same
    // pixels it is drawn in.
    return qt::measureText(s, t, w, 2);
  });
  // The box is 96 units wide from x = 2, far wider than the two letters. Ink must therefore lie at
  // one end and be absent from the other, and the two cases swap the areas.
  struct Case {
    display::TextAlign align;
    QRect inked, clear;  // content units: where ink must be, where none may be
  } cases[] = {
      {display::TextAlign::Left, {2, 30, 30, 20}, {70, 30, 28, 20}},
      {display::TextAlign::Right, {70, 30, 28, 20}, {2, 30, 30, 20}},
  };
  for (const Case& c : cases) {
    Group root;
    root.setRootContext(&context);
    auto& text = root.add<TextNode>("Mm", platform::TextStyle{"HelveticaNeue", 16}, 96);
    text.setColor({0, 0, 1, 1});
    text.setAlign(c.align);
    text.setAnchor(0, 0);
    text.setPosition(2, 30);
    platform::DisplayMetrics metrics;
    metrics.contentWidth = 100;
    metrics.contentHeight = 80;
    qt::ImageCache images(QString{});
    QImage image = qt::renderToImage(root, metrics, 2, images);
    // Takes content units to pixels at the render scale of 2: {70, 30, 28, 20} becomes {140, 60,
    // 56, 40}. It must change together with the scale passed to renderToImage.
    auto px = [](QRect r) { return QRect(r.x() * 2, r.y() * 2, r.width() * 2, r.height() * 2); };
    EXPECT_GT(colouredPixels(image, px(c.inked), kBlue), 40) << static_cast<int>(c.align);
    EXPECT_EQ(colouredPixels(image, px(c.clear), kBlue), 0) << static_cast<int>(c.align);
  }
}

// A text of many thousands of characters is drawn only where it shows, and there it looks as
// the same lines would as a short text: a Data row of a huge value, its first line in view.
TEST(RenderText, AHugeTextShowsItsVisibleLinesAsAShortOneDoes) {
  display::DisplayContext context([](const platform::TextStyle& s, std::string_view t, double w) {
    return qt::measureText(s, t, w, 2);
  });
  const std::string filler(40000, 'x');
  // One round is 2 + 3 + 4 + 1 = 10 bytes, so the 120 bytes the short texts take by substr are
  // twelve whole rounds and no character is cut in two. A length that is no multiple of ten could
  // split one.
  std::string letters;
  while (letters.size() < 40000) letters += "\xC3\xBC\xE6\x97\xA5\xF0\x9F\x98\x80z";  // ü 日 😀 z
  struct Case {
    const char* name;
    // Where the huge line runs on, the short one must still reach past the right edge of the
    // 160-unit picture; if it ended earlier, the two would differ for that reason alone.
    std::string huge, same;   // the huge text, and a short one with the lines in view
    double bandTop, bandHeight;  // content units of the text's box: the part in view
  } cases[] = {
      {"first line of many", "Locker : first line\n" + filler + "\nthird line", "Locker : first line", 0, 16},
      {"one long line", "Locker : " + filler, "Locker : xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", 0, 16},
      {"second line in view", "short\nLocker : second\n" + filler, "short\nLocker : second", 17, 15},
      // Letters of two, three and four bytes (two UTF-16 units): the part drawn is cut from the
      // text's bytes at whole characters.
      {"one long line of letters", "Grüße : " + letters, "Grüße : " + letters.substr(0, 120), 0, 16},
      {"letters, second line in view", "日本\nGrüße : " + letters + "\n" + filler, "日本\nGrüße : " + letters.substr(0, 120),
       17, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Builds a new tree for each text with the same place, style and clip, so the text is the only
    // thing that differs between two pictures.
    auto draw = [&](const std::string& text) {
      Group root;
      root.setRootContext(&context);
      Group& band = root.add<Group>();
      // The text's box starts at y = 20, so the band is shifted by as much: bandTop 17 with height
      // 15 shows 37 to 52, the part that holds the second line.
      band.setClip(display::RectF{0, 20 + c.bandTop, 160, c.bandHeight});
      auto& node = band.add<TextNode>(text, platform::TextStyle{"system", 14});
      node.setAlign(display::TextAlign::Left);
      node.setAnchor(0, 0);
      node.setPosition(10, 20);
      platform::DisplayMetrics metrics;
      metrics.contentWidth = 160;
      metrics.contentHeight = 60;
      qt::ImageCache images(QString{});
      return qt::renderToImage(root, metrics, 2, images);
    };
    const QImage huge = draw(c.huge), same = draw(c.same);
    // QImage compares every pixel with no tolerance, so even a shift in the smoothing of a
    // letter's edge fails.
    EXPECT_EQ(huge, same) << "the lines in view are drawn as a short text draws them";
    // Two blank pictures would be equal as well; comparing with an empty text rules that out.
    EXPECT_NE(same, draw("")) << "something is in view";
  }
}

TEST(RenderPng, WritesTheContentAreaAtTheScale) {
  QTemporaryDir dir;
  Group root;
  rectAt(root, 0, 0, 10, 10, {1, 0, 0, 1});
  platform::DisplayMetrics metrics;
  metrics.contentWidth = 30;
  metrics.contentHeight = 20;
  const std::string path = dir.filePath("shot.png").toStdString();
  // The scene uses no pictures, so the asset folder may be an empty path.
  ASSERT_TRUE(qt::renderToPng(root, metrics, 2.0, std::filesystem::path(), path));
  QImage png(QString::fromStdString(path));
  ASSERT_EQ(png.size(), QSize(60, 40));
  // Pixel (5, 5) is unit 2.5, inside the 10-unit square, and pixel (50, 30) is unit (25, 15),
  // outside it.
  EXPECT_EQ(png.pixelColor(5, 5), kRed);
  EXPECT_EQ(png.pixelColor(50, 30), kWhite);
  // The folder is missing, so the file cannot be written, and the call must answer false.
  EXPECT_FALSE(qt::renderToPng(root, metrics, 2.0, std::filesystem::path(), dir.filePath("no/such/dir/x.png").toStdString()));
}

}  // namespace

// Drawing again only what a change touched gives the same pixels as drawing it all again.
namespace partial {

// One edit to the finished stage, which finds its node by id through byId. It must leave some
// damage, but neither ask for a full repaint nor touch half of the screen.
struct ChangeCase {
  const char* name;
  std::function<void(Group& stage)> change;
};
void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class PartialRepaintTest : public testing::TestWithParam<ChangeCase> {};

// Paints the stage once, applies the change, repaints only the damaged areas into that old
// picture, and compares it with a picture drawn from nothing. Damage that misses a spot leaves old
// pixels there, and the two differ.
TEST_P(PartialRepaintTest, MatchesAFullRepaint) {
  display::DisplayContext context([](const platform::TextStyle& style, std::string_view text, double wrap) {
    return qt::measureText(style, text, wrap, 2);
  });
  Group stage;
  stage.setRootContext(&context);
  rectAt(stage, 0, 0, 320, 568, {0.9, 0.9, 1, 1});
  auto& moving = rectAt(stage, 20, 40, 60, 30, {1, 0, 0, 1}, 8);
  moving.setId("moving");
  auto& group = stage.add<Group>();
  group.setId("group");
  rectAt(group, 100, 200, 40, 40, {0, 0, 1, 1});
  auto& text = group.add<TextNode>("12:00:00", platform::TextStyle{"system", 16});
  text.setId("text");
  text.setPosition(200, 300);
  auto& clipped = stage.add<Group>();
  clipped.setId("clipped");
  clipped.setClip(platform::RectF{0, 400, 320, 60});
  // Reaches from 380 to 480 while the clip shows 400 to 460, so opening the clip uncovers a strip
  // above and one below that must be counted as damage.
  rectAt(clipped, 10, 380, 100, 100, {0, 0.6, 0, 1});

  platform::DisplayMetrics metrics;
  metrics.contentWidth = 320;
  metrics.contentHeight = 568;
  qt::ImageCache images(QString{});
  QImage picture = qt::renderToImage(stage, metrics, 2, images);
  // Building the stage has left damage of its own. It is taken and dropped here, so that the next
  // call returns only what the change caused.
  context.takeDamage();

  GetParam().change(stage);
  auto damage = context.takeDamage();
  // A request to repaint everything would say nothing about the areas, and an empty list would
  // mean the change went unnoticed; either ends the test.
  ASSERT_FALSE(damage.all);
  ASSERT_FALSE(damage.areas.empty());
  // Draws into the existing picture. For a shape that moves, the areas must cover the place it
  // left as well as the new one, or its old image would remain.
  qt::repaintAreas(picture, stage, damage.areas, 2, images);
  QImage full = qt::renderToImage(stage, metrics, 2, images);
  EXPECT_TRUE(picture == full);
  double area = 0;
  // Areas that overlap are counted twice, so the sum is never less than what is really repainted.
  // The limit is half of 320 x 568, that is 90880 square units.
  for (auto& a : damage.areas) area += a.width * a.height;
  EXPECT_LT(area, 320 * 568 / 2.0) << "a small change repaints a small part";
}

// Looks at the group's children and, for those that are groups, one level further, which is as
// deep as this stage goes. An unknown id throws, so a misspelt name fails its case instead of
// changing nothing. The reference is to the live node, and callers cast it to the type they know
// it has.
display::Node& byId(Group& g, const std::string& id) {
  for (auto& c : g.children()) {
    if (c->id() == id) return *c;
    if (c->kind() == display::Node::Kind::Group)
      for (auto& cc : static_cast<Group&>(*c).children())
        if (cc->id() == id) return *cc;
  }
  throw std::runtime_error("no " + id);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, PartialRepaintTest,
    testing::Values(
        ChangeCase{"a shape moves", [](Group& s) { byId(s, "moving").setPosition(150, 90); }},
        ChangeCase{"a text changes", [](Group& s) { static_cast<TextNode&>(byId(s, "text")).setText("12:00:01"); }},
        ChangeCase{"a group moves", [](Group& s) { byId(s, "group").setPosition(-30, 40); }},
        ChangeCase{"a group fades", [](Group& s) { byId(s, "group").setAlpha(0.4); }},
        ChangeCase{"a group is hidden", [](Group& s) { byId(s, "group").setVisible(false); }},
        ChangeCase{"a shape is removed", [](Group& s) { byId(s, "moving").removeSelf(); }},
        ChangeCase{"a clip opens", [](Group& s) { static_cast<Group&>(byId(s, "clipped")).setClip(std::nullopt); }},
        ChangeCase{"a shape is added",
                   [](Group& s) { rectAt(static_cast<Group&>(byId(s, "group")), 250, 500, 30, 30, {1, 1, 0, 1}); }}),
    [](const testing::TestParamInfo<ChangeCase>& info) {
      // GoogleTest accepts only letters, digits and underscores in a case's name, so "a shape
      // moves" becomes "a_shape_moves".
      std::string name = info.param.name;
      for (char& c : name)
        if (c == ' ') c = '_';
      return name;
    });

}  // namespace partial

// The headless screenshot draws what the window lays over the stage: the fields' text and the
// open alert over a dimmed screen.
TEST(NativeOverlayShot, DrawsTheFieldsTextAndTheAlertOverADimmedScreen) {
  display::DisplayContext context([](const platform::TextStyle& style, std::string_view text, double wrap) {
    return qt::measureText(style, text, wrap, 1);
  });
  Group stage;
  stage.setRootContext(&context);
  rectAt(stage, 0, 0, 320, 568, {1, 1, 1, 1});
  platform::DisplayMetrics metrics;
  metrics.contentWidth = 320;
  metrics.contentHeight = 568;
  metrics.pixelWidth = 640;
  metrics.pixelHeight = 1136;
  QTemporaryDir dir;
  // Both shots go to the same file, but each is read into memory before the next overwrites it.
  // The check is an EXPECT because an ASSERT returns nothing and cannot stand in a lambda that
  // returns a picture.
  auto shoot = [&](const qt::NativeOverlay& overlay) {
    const std::string path = dir.filePath("shot.png").toStdString();
    EXPECT_TRUE(qt::renderToPng(stage, overlay, metrics, 2, dir.path().toStdString(), path));
    return QImage(QString::fromStdString(path));
  };
  auto darkPixels = [](const QImage& image, QRect r) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x)
        if (qGray(image.pixel(x, y)) < 100) ++n;
    return n;
  };

  qt::NativeOverlay field;
  // The box is in content units: 150 x 30 at (100, 100) is 300 x 60 pixels at (200, 200) in the
  // shot, the area searched for dark pixels below.
  field.fields.push_back({{100, 100, 150, 30}, "+49 170 1234", "", "system", 0, false, false});
  QImage withField = shoot(field);
  EXPECT_GT(darkPixels(withField, QRect(200, 200, 300, 60)), 50) << "the field's text";
  EXPECT_EQ(darkPixels(withField, QRect(0, 400, 640, 300)), 0);

  qt::NativeOverlay alert;
  alert.alerts.push_back({"Exit Veyrol ?", "", {"OK", "Cancel"}});
  QImage withAlert = shoot(alert);
  // The stage is plain white, so whatever is missing from 255 in the corner comes from the
  // dimming; equal red and blue show that it adds no tint.
  const QColor corner = withAlert.pixelColor(5, 5);
  EXPECT_LT(corner.red(), 200) << "dimmed";
  EXPECT_EQ(corner.red(), corner.blue());
  // Pixel (320, 568) is the exact middle of 640 x 1136. Full white there means that the box is
  // drawn over the dimming, not under it.
  EXPECT_EQ(withAlert.pixelColor(320, 568).rgb(), qRgb(255, 255, 255)) << "the box in the middle";
  EXPECT_GT(darkPixels(withAlert, QRect(40, 400, 560, 336)), 100) << "its title and buttons";
}

// The splash's file for twice the units (640 x 960) is read at the half, quarter or eighth of its
// size that is the least still as large as it is drawn (libjpeg decodes those for less), and held
// only while a paint of the whole window still draws it; a screen of one pixel a unit reads the
// splash's own file of that density (320 x 480); small pictures are read whole once.
struct ReadSizeCase {
  // One request to the cache and the size it must answer with. The drawn size is in pixels, and an
  // unset one asks for the whole picture; pixelsPerUnit chooses among the files of different
  // density.
  const char* name;
  const char* asset;
  QSize drawn;
  QSize read;
  double pixelsPerUnit = 1;
};
void PrintTo(const ReadSizeCase& c, std::ostream* os) { *os << c.name; }

class ImageReadSizeTest : public testing::TestWithParam<ReadSizeCase> {};

// For a file of 640 x 960 drawn at 280 x 420, a quarter (160 x 240) is too small, so the half (320
// x 480) is read. Drawn larger than the file, the picture comes at its own size and is not
// enlarged.
TEST_P(ImageReadSizeTest, ReadsAtTheDrawnSizeOnlyWhatIsLarge) {
  const ReadSizeCase& c = GetParam();
  qt::ImageCache images(VEYROL_ASSET_DIR);
  const QImage& image = images.image(c.asset, c.pixelsPerUnit, c.drawn);
  EXPECT_EQ(image.size(), c.read);
  // The cache is new for each case, so the bytes held must be those of this one picture: no
  // full-size copy may be kept beside a reduced one.
  EXPECT_EQ(images.heldBytes(), image.sizeInBytes());
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, ImageReadSizeTest,
    testing::Values(ReadSizeCase{"SplashFileOfTwiceTheUnitsOnAOneToOneScreen", "Splash@2x.jpg", {320, 480}, {320, 480}},
                    ReadSizeCase{"SplashBetweenHalfAndWhole", "Splash@2x.jpg", {400, 600}, {640, 960}},
                    ReadSizeCase{"SplashBetweenQuarterAndHalf", "Splash@2x.jpg", {280, 420}, {320, 480}},
                    ReadSizeCase{"SplashSmallerThanAQuarter", "Splash@2x.jpg", {100, 150}, {160, 240}},
                    ReadSizeCase{"SplashSmallerThanAnEighth", "Splash@2x.jpg", {40, 60}, {80, 120}},
                    ReadSizeCase{"SplashAtTwiceTheUnits", "Splash@2x.jpg", {640, 960}, {640, 960}},
                    ReadSizeCase{"SplashDrawnLargerThanItsFile", "Splash@2x.jpg", {960, 1440}, {640, 960}},
                    ReadSizeCase{"SplashWithNoDrawnSize", "Splash@2x.jpg", {}, {640, 960}},
                    ReadSizeCase{"SplashOnAOneToOneScreen", "Splash.jpg", {320, 480}, {320, 480}},
                    ReadSizeCase{"SplashOnAOneToOneScreenDrawnLarger", "Splash.jpg", {400, 600}, {320, 480}},
                    ReadSizeCase{"SplashOnATwiceDenseScreen", "Splash.jpg", {640, 960}, {640, 960}, 2},
                    ReadSizeCase{"SplashOnAThriceDenseScreen", "Splash.jpg", {960, 1440}, {640, 960}, 3},
                    ReadSizeCase{"SmallIconDrawnSmaller", "Icon-mdpi.png", {24, 24}, {48, 48}}),
    [](const testing::TestParamInfo<ReadSizeCase>& info) { return std::string(info.param.name); });

TEST(ImageCacheHolding, AWholePaintWithoutTheSplashLetsItGoAndKeepsTheIcons) {
  qt::ImageCache images(VEYROL_ASSET_DIR);
  // The icon's bytes are taken from the picture itself, and the later sums build on them.
  const qint64 icon = images.image("Icon-mdpi.png", 1, {48, 48}).sizeInBytes();
  images.image("Splash.jpg", 1, {320, 480});

  // Partial paints draw only part of the window: what they leave out may still be on display.
  images.image("Icon-mdpi.png", 1, {48, 48});
  // Asking for the icon again adds nothing, and the splash counts 320 x 480 pixels of four bytes,
  // 614400 in all.
  EXPECT_EQ(images.heldBytes(), icon + 320 * 480 * 4);

  // What is asked for between the begin and the end counts as drawn by this paint; the end is
  // where the cache decides what to let go.
  images.beginWholePaint();
  images.image("Splash.jpg", 1, {320, 480});
  images.endWholePaint();
  EXPECT_EQ(images.heldBytes(), icon + 320 * 480 * 4) << "a whole paint that drew the splash keeps it";

  // Neither picture is asked for in this paint, yet only the large one goes: small pictures are
  // kept whether drawn or not.
  images.beginWholePaint();
  images.endWholePaint();
  EXPECT_EQ(images.heldBytes(), icon) << "the icon stays; the splash, no longer drawn, goes";
  EXPECT_EQ(images.image("Splash.jpg", 1, {320, 480}).size(), QSize(320, 480)) << "and is read again when drawn";
}
