import type { z } from 'zod';
import { AT } from './samples.fixture';

// The smallest value a record schema takes: optional and defaulted members left
// out, nullable ones null, lists empty, the first choice of every union. Tests
// start from it and change the one member a case is about.

interface Def {
  type: string;
  format?: string;
  checks?: { _zod: { def: { check: string; minimum?: number; value?: number; inclusive?: boolean } } }[];
  shape?: Record<string, z.ZodType>;
  options?: z.ZodType[];
  entries?: Record<string, string>;
  values?: unknown[];
  innerType?: z.ZodType;
  in?: z.ZodType;
  element?: z.ZodType;
}

const def_of = (schema: z.ZodType) => (schema as unknown as { _zod: { def: Def } })._zod.def;
const minimum = (d: Def) => {
  const check = d.checks?.map((c) => c._zod.def).find((c) => c.check === 'min_length' || c.check === 'greater_than');
  if (check?.value !== undefined) return check.inclusive ? check.value : check.value + 1;
  return check?.minimum ?? 0;
};

export function minimal(schema: z.ZodType): unknown {
  const d = def_of(schema);
  switch (d.type) {
    case 'object': {
      const out: Record<string, unknown> = {};
      for (const [key, member] of Object.entries(d.shape ?? {})) {
        const t = def_of(member).type;
        if (t !== 'optional' && t !== 'default') out[key] = minimal(member);
      }
      return out;
    }
    case 'string':
      if (d.format === 'datetime') return AT;
      if (d.format === 'date') return AT.slice(0, 10);
      if (d.format === 'email') return 'a@example.com';
      if (d.format === 'url') return 'https://example.com/';
      return 'x'.repeat(Math.max(1, minimum(d)));
    case 'number':
      return minimum(d);
    case 'boolean':
      return false;
    case 'array':
      return Array.from({ length: minimum(d) }, () => minimal(d.element!));
    case 'enum':
      return Object.values(d.entries ?? {})[0];
    case 'literal':
      return d.values?.[0];
    case 'nullable':
      return null;
    case 'optional':
    case 'default':
      return minimal(d.innerType!);
    case 'union':
      return minimal(d.options![0]!);
    case 'pipe':
      return minimal(d.in!);
    case 'record':
      return {};
    case 'unknown':
    case 'any':
      return null;
    default:
      throw new Error(`no minimal value for a ${d.type} schema`);
  }
}

/** The minimal value of `schema` with some members replaced (undefined drops a member). */
export function sample(schema: z.ZodType, changes: Record<string, unknown> = {}): Record<string, unknown> {
  const base = { ...(minimal(schema) as Record<string, unknown>), ...changes };
  for (const [key, value] of Object.entries(changes)) if (value === undefined) delete base[key];
  return base;
}
