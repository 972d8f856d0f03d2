#pragma once
// A private temporary directory for a benchmark's files, removed when it goes: the tests' own.

#include "tests/support/temp_dir.h"

using BenchDirectory = veyrol::test::TempDir;
