#include "app/startup.h"

#include <charconv>
#include <cstdio>
#include <string_view>

#include "base/console.h"
#include "base/free_memory.h"
#include "base/text_chars.h"
#include "state/common.h"
#include "app/init.h"
#include "state/myapp.h"
#include "screens/screens.h"

namespace veyrol {

using namespace display;

namespace {
constexpr double kReleaseSpentRecordMs = 500;
}  // namespace

ThemeChoice chooseThemeAndFont(const std::string& platformName, const std::string& buildText) {
  if (platformName == "Android") return {WidgetTheme::Flat, "Droid Sans"};
  ThemeChoice choice{WidgetTheme::Flat, "HelveticaNeue-Light"};
  // Characters, not bytes: a build text may carry any letters before its number.
  std::string part = characterSlice(buildText, 5, 7);
  auto first = part.find_first_not_of(' ');
  auto last = part.find_last_not_of(' ');
  if (first == std::string::npos) return choice;
  part = part.substr(first, last - first + 1);
  // Only a part that reads wholly as a number counts; read without the process locale, which
  // may want a decimal comma.
  std::string_view digits = part;
  if (digits.size() > 1 && digits[0] == '+' && digits[1] != '-') digits.remove_prefix(1);
  double number = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (ec != std::errc{} || end != digits.data() + digits.size()) return choice;
  if (number < 1206) choice.theme = WidgetTheme::Older;
  return choice;
}

App::App(Runtime& runtime)
    : writer_(std::make_shared<store::FileWriter>(runtime.services().files->documentsDirectory())),
      context_{runtime, store::KeyValueFileStore(runtime.services().files->documentsDirectory(), writer_),
               store::SettingsStore(store::KeyValueFileStore(runtime.services().files->documentsDirectory(), writer_))} {
  Group& stage = runtime.stage();
  scenesLayer_ = &stage.add<Group>();
  tabLayer_ = &stage.add<Group>();
  overlay_ = &stage.add<Group>();
  scenes_ = std::make_unique<SceneManager>(runtime, *scenesLayer_);
  navigation_ = std::make_unique<Navigation>(runtime, *scenes_, *tabLayer_, *overlay_);
}

App::~App() {
  context_.runtime.setResizeListener({});
  context_.runtime.setKeyboardCoverListener({});
  context_.runtime.setKeyHandler({});
  // The screens go first, through their hide and destroy, then the tab bar and the splash:
  // nothing of the app stays on the stage holding what is gone.
  navigation_.reset();
  scenes_.reset();
  for (Group* layer : {overlay_, tabLayer_, scenesLayer_}) layer->removeSelf();
  AppState& app = appState();
  app.tabBar = nullptr;
  app.showScreen1 = app.showScreen2 = app.showScreen3 = {};
  app.showScreen4 = app.showScreen5 = app.showScreen6 = {};
  // What the screens saved last is on disk before the app ends (quit, a signal, the window
  // closed); a failure now can only reach the console.
  context_.store.setLateFailureListener({});
  writer_->drain();
}

void App::start() {
  // Console lines reach the console at once.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  platform::Console* console = context_.runtime.services().console;
  setConsoleSink([console](std::string_view line) { console->writeLine(line); });
  setDiagnosticOutput(true);
  // The status bar in its dark style.
  context_.runtime.services().display->setStatusBarStyle(platform::StatusBarStyle::Dark);
  // Fresh records; the notebook starts with its sample key.
  appState() = AppState{};
  locationRecord() = LocationRecord{};
  // Where the engine can bring a call back from another thread, a large file is written behind
  // and the window goes on meanwhile; a write that fails then says so here.
  if (platform::ThreadPost* post = context_.runtime.services().threadPost) {
    writer_->runBehind([post](std::function<void()> fn) { post->post(std::move(fn)); }, store::kLargeFileBytes);
    context_.store.setLateFailureListener([this](const std::string& file, const std::string& reason) {
      display::AlertRequest alert;
      alert.title = "Not saved";
      alert.message = file + " could not be written (" + reason +
                      "). Your changes are kept while the app runs and saved with the next change.";
      alert.buttons = {"OK"};
      lateFailure_ = context_.runtime.alerts().show(std::move(alert));
    });
  }
  // Default settings where none are stored yet, then the notebook from its file.
  reallyPrint("Calling init.run ...");
  init::run(context_.store);
  // Caching a big notebook's values and freeing the rest of its parse take as long as a good
  // part of the parse did; the splash is up for far longer than the first frame takes, so that
  // is when they are done (the Data screen, if it comes first, takes the values itself).
  releaseSpent_ = context_.runtime.after(kReleaseSpentRecordMs, [] {
    appState().fillCache();
    // The cache keeps far less than the parse took.
    returnFreedMemory();
  });
  // Diagnostics: decided once for the whole run.
  setDiagnosticOutput(diagnosticsOn(context_.settings.readValue("debugMode")));
  // Theme and font from the platform and its build, applied before anything is drawn.
  const platform::SystemFacts& facts = context_.runtime.facts();
  ThemeChoice choice = chooseThemeAndFont(platform::textFact(facts.fact(platform::fact::platformName)),
                                          platform::textFact(facts.fact(platform::fact::build)));
  appState().theme = choice.theme;
  appState().font = choice.font;
  context_.runtime.displayContext().setTheme(choice.theme);
  reallyPrint("Setting theme to " + themeName(choice.theme));
  // The screens, the tab bar, the back key and resizes.
  registerScenes();
  navigation_->buildTabBar();
  context_.runtime.setKeyHandler([this](const KeyEvent& e) { return backKey(e); });
  context_.runtime.setResizeListener([this] { resized(); });
  context_.runtime.setKeyboardCoverListener([this] { navigation_->relayout(); });
  // The splash; the first tab follows it.
  navigation_->showSplash();
}

void App::registerScenes() {
  for (const auto& [name, factory] : screens::sceneFactories(context_)) scenes_->registerScene(name, factory);
}

bool App::backKey(const KeyEvent& event) {
  Scene* scene = scenes_->currentScene();
  if (!scene || navigation_->splashUp()) return false;
  return scene->backKey(event);
}

void App::resized() {
  navigation_->relayout();
  // Screens lay themselves out from the content size when they are built.
  scenes_->rebuildCurrent();
}

}  // namespace veyrol
