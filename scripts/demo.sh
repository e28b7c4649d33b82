#!/usr/bin/env bash
# Builds the programs and runs their main job on sample data that the project makes itself.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
echo "No program has landed yet: the demo grows with the programs."
