#!/usr/bin/env node
// The development stand-in for the Supervisor engine. Started exactly as the
// engine is: `node standin.mjs serve`, with VANTREL_HOME naming the home
// directory. See README.md for the test knobs.
import { main } from './lib/main.mjs';

main(process.argv.slice(2));
