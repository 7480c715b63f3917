#!/usr/bin/env bash
# Builds the racers' sushi model Data/Model/sushi5.mqo and its default topping
# texture, then checks the collision part against the race rules.
set -euo pipefail
cd "$(dirname "$0")/../.."
mkdir -p Data/Model
python3 tools/media/make_model.py Data/Model/sushi5.mqo
# The game swaps in each racer's own picture; tuna is the model's default look.
rsvg-convert -w 180 -h 100 assets/images/tuna.svg -o Data/Model/sushi5_topping.png
python3 tools/media/check_model.py Data/Model/sushi5.mqo
