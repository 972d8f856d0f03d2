// The particle designer format: the app's own electrons.json reads, defaults fill what a file
// leaves out, and every kind of bad file is refused with a reason rather than half-read.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/temp_dir.h"
#include "toolkit/effect_design.h"

namespace veyrol::display {
namespace {

// Loading also shows that the picture is there, since loadEffectDesign refuses a design whose
// image is missing. The rate and life span are only held above 0, so retuning them leaves the test
// passing.
TEST(EffectDesign, TheAppsOwnFileLoads) {
  std::string why;
  auto design = loadEffectDesign(VEYROL_ASSET_DIR, "electrons.json", why);
  ASSERT_TRUE(design) << why;
  EXPECT_EQ(design->image, "images/electron.png");
  EXPECT_GT(design->emissionRate, 0);
  EXPECT_GT(design->lifeSpan, 0);
}

// The first text gives an image, a rate, a life span and a start size; the unknown member "extra"
// is passed over without an error. No picture has to exist, because parseEffectDesign sees only
// the text.
TEST(EffectDesign, LeftOutMembersTakeTheirDefaults) {
  std::string why;
  auto d = parseEffectDesign(R"({"image": "p.png", "emissionRate": 10, "lifeSpan": 500, "startSize": 6, "extra": [1]})", why);
  ASSERT_TRUE(d) << why;
  EXPECT_EQ(d->endSize, 6) << "the end size follows the start size";
  EXPECT_EQ(d->sizeVariation, 0);
  EXPECT_EQ(d->color, (platform::Color{1, 1, 1, 1}));
  EXPECT_EQ(d->speed, 40);
  EXPECT_EQ(d->angle, 270);
  EXPECT_EQ(d->spread, 360);
  auto tinted = parseEffectDesign(R"({"image": "p.png", "emissionRate": 10, "lifeSpan": 500, "color": [0, 0.5, 1]})", why);
  ASSERT_TRUE(tinted) << why;
  // An alpha left out becomes 1, so the three parts [0, 0.5, 1] read as {0, 0.5, 1, 1}.
  EXPECT_EQ(tinted->color, (platform::Color{0, 0.5, 1, 1}));
}

TEST(EffectDesign, BadFilesAreRefusedWithAReason) {
  // The braces are left off so that a row can open the object, add one bad member and close it;
  // with only the opening brace, the same text serves as the cut-short case.
  const std::string base = R"("image": "p.png", "emissionRate": 10, "lifeSpan": 500)";
  struct Case {
    const char* what;
    std::string text;
    std::string why;
  };
  // A rate of 0 lies within the allowed 0 to 1000 and is refused with a reason of its own, while
  // 1e9 and the text "10" both get the range message.
  const std::vector<Case> cases = {
      {"empty", "", "not JSON"},
      {"cut short", "{" + base, "not JSON"},
      {"an array", "[1, 2]", "not a JSON object"},
      {"no image", R"({"emissionRate": 10, "lifeSpan": 500})", "\"image\" must name a picture inside the asset folder"},
      {"image outside", R"({"image": "../p.png", "emissionRate": 10, "lifeSpan": 500})",
       "\"image\" must name a picture inside the asset folder"},
      {"image absolute", R"({"image": "/etc/p.png", "emissionRate": 10, "lifeSpan": 500})",
       "\"image\" must name a picture inside the asset folder"},
      {"no rate", R"({"image": "p.png", "lifeSpan": 500})", "\"emissionRate\" is missing"},
      {"rate as text", R"({"image": "p.png", "emissionRate": "10", "lifeSpan": 500})",
       "\"emissionRate\" must be a number from 0 to 1000"},
      {"rate zero", R"({"image": "p.png", "emissionRate": 0, "lifeSpan": 500})",
       "\"emissionRate\" and \"lifeSpan\" must be above 0"},
      {"rate far too high", R"({"image": "p.png", "emissionRate": 1e9, "lifeSpan": 500})",
       "\"emissionRate\" must be a number from 0 to 1000"},
      {"negative size", "{" + base + R"(, "startSize": -1})", "\"startSize\" must be a number from 0 to 10000"},
      {"spread past a turn", "{" + base + R"(, "spread": 400})", "\"spread\" must be a number from 0 to 360"},
      {"colour of two parts", "{" + base + R"(, "color": [1, 1]})",
       "\"color\" must be [r, g, b] or [r, g, b, a] with fractions from 0 to 1"},
      {"colour in bytes", "{" + base + R"(, "color": [255, 0, 0]})",
       "\"color\" must be [r, g, b] or [r, g, b, a] with fractions from 0 to 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string why;
    EXPECT_FALSE(parseEffectDesign(c.text, why));
    EXPECT_EQ(why, c.why);
  }
}

TEST(EffectDesign, TheFileAndItsImageMustBeInTheAssetFolder) {
  test::TempDir assets("veyrol-effects");
  const std::string good = R"({"image": "images/p.png", "emissionRate": 10, "lifeSpan": 500})";
  test::writeFile(assets / "fx.json", good);
  // 102400 spaces in front of valid JSON still make valid JSON, so only the size can be the reason
  // for refusing it.
  test::writeFile(assets / "huge.json", std::string(100 * 1024, ' ') + good);
  struct Case {
    const char* what;
    std::string name;
    std::string why;
  };
  const std::vector<Case> cases = {
      {"no such file", "none.json", "no such file"},
      {"a folder", "images", "no such file"},
      {"outside the folder", "../fx.json", "not a file of the asset folder"},
      {"far too large", "huge.json", "too large for a designer file"},
      {"image not there yet", "fx.json", "its image images/p.png is missing"},
  };
  // The folder must exist before the rows run: "images" then names something real that is not a
  // file, and is still reported as no such file.
  std::filesystem::create_directories(assets / "images");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string why;
    EXPECT_FALSE(loadEffectDesign(assets.path(), c.name, why));
    EXPECT_EQ(why, c.why);
  }
  // With the picture in place the same fx.json loads, so the missing image was all that stood in
  // its way in the last row.
  test::writeFile(assets / "images/p.png", "png");
  std::string why;
  EXPECT_TRUE(loadEffectDesign(assets.path(), "fx.json", why)) << why;
}

}  // namespace
}  // namespace veyrol::display
