#!/usr/bin/env bash
# Each patch under mutants/ takes one safeguard of MAC programming back out; the production-
# line simulation must find every one of them. Builds each mutant in a scratch work tree of
# the committed HEAD and prints how many of SEEDS seeds (2000 unless given) break a rule.
# Exits 1 when a mutant survives. A pattern picks some of the patches by name.
#   tests/simulation/mutants.sh [SEEDS [PATTERN]]
set -euo pipefail
seeds=${1:-2000}
pattern=${2:-}
top=$(git rev-parse --show-toplevel)
scratch=$(mktemp -d)
cleanup() {
  git -C "$top" worktree remove --force "$scratch/tree" >/dev/null 2>&1 || true
  rm -rf "$scratch"
}
trap cleanup EXIT
git -C "$top" worktree add --detach "$scratch/tree" HEAD >/dev/null 2>&1
cd "$scratch/tree"
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBENCHTERM_BENCH=OFF >/dev/null
status=0
for patch in "$top"/tests/simulation/mutants/*${pattern}*.patch; do
  name=$(basename "$patch" .patch)
  git checkout -q -- src
  if ! git apply "$patch"; then
    echo "$name: the patch no longer applies"
    status=1
    continue
  fi
  cmake --build build --target mac_simulation >/dev/null
  result=$(build/tests/mac_simulation --count --seeds "$seeds" | tr '\n' ' ' || true)
  echo "$name: $result"
  if grep -q "^0 of" <<<"$result"; then
    status=1
  fi
done
git checkout -q -- src
exit $status
