#!/usr/bin/env bash
# Runs the benchmarks that have a budget in bench/budgets.json and fails naming each
# budget over its limit (scripts/check-bench.py; the format: docs/performance.md).
#   scripts/check-bench.sh [BUILD_DIR]            check (BUILD_DIR defaults to build)
#   scripts/check-bench.sh --budgets FILE ...     against another budget file
#   scripts/check-bench.sh --write-docs           rewrite docs/performance.md's table
set -euo pipefail
exec python3 "$(dirname "$0")/check-bench.py" "$@"
