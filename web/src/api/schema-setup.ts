// The schema library probes for `new Function` on its first object check to compile faster
// checks; the page's policy refuses eval, and each probe is a reported policy violation.
import { config } from 'zod';

config({ jitless: true });
