// The About screen in the window with the software scene graph: the facts come from the real
// platform, and the icon button works although nothing can draw particles there.
#include <QFile>
#include <QLibraryInfo>
#include <QSysInfo>

#include "tests/engines/qt/about_window.h"
#include "tests/engines/qt/qt_wait.h"

namespace veyrol::qt::testing_about {
namespace {

namespace fact = platform::fact;

// Compares the facts the engine reports with what Qt says about the same machine, then switches
// the About effect on and off where no particles can be drawn. This helper makes the facts
// comparable as text: a string stands for itself, while a number or a missing value becomes a
// fixed marker.
std::string text(const platform::FactValue& v) {
  if (auto* s = std::get_if<std::string>(&v)) return *s;
  if (std::holds_alternative<double>(v)) return "<number>";
  return "<no value>";
}

TEST_F(AboutWindowTest, FactsComeFromThePlatformAsItIs) {
  const platform::SystemFacts& facts = *window_->engine().services().facts;
  struct Case {
    std::string_view property;
    std::string expected;
  };
  // Most expected values are asked from Qt at run time, so the table is not tied to one host name,
  // system version or processor. Texture memory must be reported as having no value, not as zero.
  const Case cases[] = {
      {fact::appName, "Veyrol"},
      {fact::appVersion, VEYROL_VERSION},
      {fact::name, QSysInfo::machineHostName().toStdString()},
      {fact::platformName, "Linux"},
      {fact::platformVersion, QSysInfo::productVersion().toStdString()},
      {fact::runtimeVersion, qVersion()},
      {fact::build, QLibraryInfo::build()},
      {fact::environment, "desktop"},
      {fact::architecture, QSysInfo::currentCpuArchitecture().toStdString()},
      {fact::targetStore, "none"},
      {fact::textureMemoryUsed, "<no value>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.property));
    EXPECT_EQ(text(facts.fact(c.property)), c.expected);
  }
  // The offscreen screen reports a size and a density: numbers, and a class for them.
  EXPECT_TRUE(std::holds_alternative<double>(facts.fact(fact::approximateDpi)));
  // Only the kind of value is checked, since the figures depend on the screen.
  EXPECT_TRUE(std::holds_alternative<double>(facts.fact(fact::displayWidthInches)));
  EXPECT_TRUE(std::holds_alternative<std::string>(facts.fact(fact::densityClass)));
}

TEST_F(AboutWindowTest, TheDeviceIdentifierNeverShowsTheMachineId) {
  QFile file(QStringLiteral("/etc/machine-id"));
  if (!file.open(QIODevice::ReadOnly)) GTEST_SKIP() << "this machine has no /etc/machine-id";
  // The file normally ends in a newline; left in place, it would keep the searches below from ever
  // finding the identifier.
  const std::string machineId = file.readAll().trimmed().toStdString();
  const std::string id = text(window_->engine().services().facts->fact(fact::deviceId));
  // A machine id is also 32 lowercase hex digits, so the right form proves nothing about the
  // origin; the two searches after it do that.
  EXPECT_EQ(id.size(), 32u) << id;
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
  EXPECT_EQ(id.find(machineId), std::string::npos);
  EXPECT_EQ(machineId.find(id.substr(0, 8)), std::string::npos) << "not even a part of it";
}

TEST_F(AboutWindowTest, WithTheSoftwareSceneGraphTheToggleWorksAndDrawsNoParticles) {
  enterAbout();
  ASSERT_NE(about(), nullptr);
  EXPECT_EQ(about()->iconButton()->labelText(), screens::aboutCreditLine() + ". Tap for more info... ");
  releaseIconButton();
  // The tap takes effect through the running window, so the state is awaited before anything that
  // depends on it is checked.
  ASSERT_EVENTUALLY(about()->effectShown());
  EXPECT_TRUE(about()->paragraph()->visible());
  EXPECT_EQ(about()->iconButton()->labelText(), screens::aboutCreditLine() + " ");
  ASSERT_NE(about()->emitter(), nullptr);
  auto* emitter = dynamic_cast<QtEmitter*>(about()->emitter()->emitter());
  ASSERT_NE(emitter, nullptr);
  // The emitter exists, so the screen's logic runs as usual, but it has no Qt Quick item and the
  // particle module was never loaded.
  EXPECT_EQ(emitter->item(), nullptr);
  EXPECT_FALSE(window_->engine().effects().particlesLoaded());
  releaseIconButton();
  ASSERT_EVENTUALLY(!about()->effectShown());
  // Switching off must also take the emitter out of the engine's list, not just hide the effect.
  EXPECT_TRUE(window_->engine().effects().emitters().empty());
  EXPECT_FALSE(about()->paragraph()->visible());
}

}  // namespace
}  // namespace veyrol::qt::testing_about
