#!/usr/bin/env bash
# Lays out, in the given folder, what the shell looks for in a source checkout
# (apps/cli/bin/vantrel.js and pnpm-workspace.yaml), with vantrel.js running the
# stand-in engine, and prints the folder's absolute path. The repository itself
# has neither marker, so it is never mistaken for a checkout.
set -euo pipefail

if [ $# -ne 1 ] || [ -z "$1" ]; then
  echo "usage: dev-checkout.sh <folder>" >&2
  exit 2
fi
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
mkdir -p "$1/apps/cli/bin"
root="$(cd "$1" && pwd)"
js_here="$(printf '%s' "$here" | sed 's/\\/\\\\/g; s/"/\\"/g')"

# CommonJS, so that Node needs no package.json to run it; the stand-in runs in
# this same process, so the recorded pid and command line are the engine's.
cat > "$root/apps/cli/bin/vantrel.js" <<JS
#!/usr/bin/env node
// Development checkout: the stand-in Supervisor takes the engine's place.
import(require('node:url').pathToFileURL("${js_here}/standin.mjs").href);
JS
printf 'packages:\n  - "apps/*"\n' > "$root/pnpm-workspace.yaml"
printf '%s\n' "$root"
