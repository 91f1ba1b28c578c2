# Shared by the packaging tests: a failure names what was checked and the test goes on, so that
# one run lists every fault; finish reports the outcome.
failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}
finish() {
  [ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
  echo "all checks passed"
}
