#!/usr/bin/env bash
# Builds the race courses (course files, backgrounds, menu pictures) from
# assets/courses/ and checks the result.
set -euo pipefail
cd "$(dirname "$0")/../.."
python3 tools/media/make_courses.py "$@"
python3 tools/media/check_courses.py
