// The table view with 100 and with 10 000 rows: inserting, scrolling, dragging and walking the
// display list should cost about the same per step whatever the length, since only the rows in
// view have display objects.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "display/render.h"
#include "engines/headless/headless_engine.h"
#include "toolkit/table_view.h"

namespace veyrol {
namespace {

using display::TableView;

headless::HeadlessConfig benchConfig() {
  headless::HeadlessConfig c;
  c.documentsDirectory = std::filesystem::temp_directory_path();
  c.assetDirectory = std::filesystem::temp_directory_path();
  return c;
}

struct Entry {
  std::string key, value;
  display::NodeRef<display::TextNode> text;
};

// A Settings-like table: full width, 284 high, rows 40 high, each drawn as one text.
struct Bench {
  explicit Bench(double height = 284) : engine(benchConfig()), runtime(engine.services()) {
    display::TableViewOptions o;
    o.top = 70;
    o.height = height;
    o.onRowRender = [](const display::RowRenderEvent& e) {
      auto* entry = std::any_cast<Entry>(&e.data);
      auto& t = e.rowGroup.add<display::TextNode>(entry->key + " : " + entry->value, display::TextStyle{"system", 14});
      t.setAnchor(0, 0.5);
      t.setPosition(10, e.rowHeight / 2);
      entry->text = t.refAs<display::TextNode>();
    };
    table = &runtime.stage().add<TableView>(runtime, o);
  }
  void fill(int n) {
    for (int i = 0; i < n; ++i) table->insertRow({40, Entry{"key" + std::to_string(i), "value", {}}});
  }
  headless::HeadlessEngine engine;
  display::Runtime runtime;
  TableView* table;
};

void BM_InsertRows(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto b = std::make_unique<Bench>();
    state.ResumeTiming();
    b->fill(n);
    benchmark::DoNotOptimize(b->table->drawnRowCount());
    state.PauseTiming();
    b.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_InsertRows)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

// For comparison: a box tall enough to show every row, so every row is drawn at insertion -
// what a table that draws everything would pay.
void BM_InsertRowsAllInView(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto b = std::make_unique<Bench>(40.0 * n);
    state.ResumeTiming();
    b->fill(n);
    benchmark::DoNotOptimize(b->table->drawnRowCount());
    state.PauseTiming();
    b.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_InsertRowsAllInView)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

// One scroll step of 7 units, as a slow drag gives; every few steps a row comes into view and
// one goes.
void BM_ScrollStep(benchmark::State& state) {
  Bench b;
  b.fill(static_cast<int>(state.range(0)));
  const double span = b.table->maxScrollY();
  double y = 0;
  for (auto _ : state) {
    y += 7;
    if (y > span) y = 0;
    b.table->scrollToY(y);
    b.engine.advance(b.runtime, 0);  // the dropped rows are destroyed after the event
  }
  state.counters["drawn"] = b.table->drawnRowCount();
}
BENCHMARK(BM_ScrollStep)->Arg(100)->Arg(10000);

// A whole drag through the touch dispatch: press, 20 moves of 10 units up, release.
void BM_DragScroll(benchmark::State& state) {
  Bench b;
  b.fill(static_cast<int>(state.range(0)));
  using Phase = display::TouchEvent::Phase;
  for (auto _ : state) {
    if (b.table->scrollY() + 200 > b.table->maxScrollY()) b.table->scrollToY(0);
    b.runtime.touch(Phase::Began, 100, 300);
    for (int i = 1; i <= 20; ++i) b.runtime.touch(Phase::Moved, 100, 300 - 10 * i);
    b.runtime.touch(Phase::Ended, 100, 100);
  }
}
BENCHMARK(BM_DragScroll)->Arg(100)->Arg(10000);

// What a frame's drawing walks: the visible display objects. The second argument 1 draws every
// row (a box as tall as all rows), for comparison.
void BM_VisitDisplayList(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Bench b(state.range(1) ? 40.0 * n : 284);
  b.fill(n);
  b.table->scrollToY(b.table->maxScrollY() / 2);
  b.engine.advance(b.runtime, 0);
  int visited = 0;
  for (auto _ : state) {
    visited = 0;
    display::forEachVisible(b.runtime.stage(), [&visited](const display::Node&) { ++visited; });
    benchmark::DoNotOptimize(visited);
  }
  state.counters["objects"] = visited;
}
BENCHMARK(BM_VisitDisplayList)->Args({100, 0})->Args({10000, 0})->Args({10000, 1});

// Visiting every row, as a screen does to update one key's row: linear in the rows, by design.
void BM_ForEachRow(benchmark::State& state) {
  Bench b;
  b.fill(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    int hits = 0;
    b.table->forEachRow([&hits](display::TableRow& r) {
      if (r.dataAs<Entry>()->key == "key42") ++hits;
    });
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(BM_ForEachRow)->Arg(100)->Arg(10000);

}  // namespace
}  // namespace veyrol
