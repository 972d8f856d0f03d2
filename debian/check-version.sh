#!/bin/sh
# Fails when debian/changelog's newest version is not project()'s version in CMakeLists.txt.
set -eu
cd "$(dirname "$0")/.."
project=$(sed -n 's/^project(veyrol VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
changelog=$(dpkg-parsechangelog -l debian/changelog -S Version)
if [ -z "$project" ] || [ "$project" != "$changelog" ]; then
  echo "debian/changelog is at version '$changelog' but CMakeLists.txt's project() at '$project':" >&2
  echo "add a changelog entry for $project (dch -v $project)" >&2
  exit 1
fi
echo "debian/changelog and CMakeLists.txt agree on $project"
