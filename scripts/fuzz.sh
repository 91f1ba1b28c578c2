#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ (or $VTM_FUZZ_BUILD_DIR) and runs each
# for a bounded time: scripts/fuzz.sh [SECONDS [TARGET...]] (60 s each and every target by
# default; 0 means no limit). Test data and the committed corpus fuzz/corpus/<target> seed the runs;
# new inputs gather under <build>/corpus/<target> and crashing inputs under <build>/findings/.
# Exits non-zero when any target found a fault. To refresh a committed corpus after a long run:
#   <build>/fuzz/<target> -merge=1 fuzz/corpus/<target> <build>/corpus/<target>
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
build="${VTM_FUZZ_BUILD_DIR:-build-fuzz}"
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  # Every target in fuzz/, so that a new one cannot be left out of the smoke run.
  for source in fuzz/*_fuzz.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVTM_BUILD_FUZZ=ON -DVTM_BUILD_GUI=OFF -DVTM_BUILD_TESTS=OFF -DVTM_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j 2 --target "${targets[@]}"

seeds() {
  case "$1" in
    igc_seal_fuzz) echo tests/data/flights/*.igc ;;
    igc_flight_fuzz | scoring_fuzz) echo tests/data/igc/*.igc tests/data/flights/*.igc ;;
    cup_import_fuzz) echo tests/data/records/*.cup ;;
    xml_records_fuzz) echo tests/data/records/*.xml ;;
    openair_fuzz) echo tests/data/airspace/*.txt ;;
  esac
}

# The targets write scratch files with fsync; memory-backed storage keeps them fast.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ]; then export TMPDIR=/dev/shm; fi
# The key table target reads a few hundred bytes of fixed fields; it starts at full length.
options() {
  case "$1" in
    key_table_fuzz) echo -len_control=0 -max_len=1024 ;;
  esac
}

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
status=0
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus" "$build/findings"
  # Seed files are copied in, as libFuzzer takes directories.
  for seed in $(seeds "$target"); do cp "$seed" "$corpus"/; done
  committed=()
  [ -d "fuzz/corpus/$target" ] && committed=("fuzz/corpus/$target")
  echo "== $target: ${seconds}s"
  # One process per target: the machine's cores are shared.
  # shellcheck disable=SC2046
  if ! "$build/fuzz/$target" "$corpus" "${committed[@]}" $(options "$target") -max_total_time="$seconds" \
      -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$build/findings/$target-" 2>"$build/$target.log"; then
    echo "   FOUND a fault: see $build/$target.log and $build/findings/"
    status=1
  fi
  grep -E '^stat::number_of_executed_units|^stat::new_units_added' "$build/$target.log" || true
done
exit $status
