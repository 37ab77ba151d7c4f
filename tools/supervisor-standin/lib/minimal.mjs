// The smallest value a zod schema accepts, for replies that have no fixture of
// their own. Walks the schema's definition and checks each guess with the
// schema itself; a schema it cannot satisfy throws, so the gap is loud.
const AT = '2026-01-01T00:00:00Z';
const STRING_GUESSES = [
  'x', 'stand-in', AT, '2026-01-01', 'a'.repeat(40), 'a'.repeat(64), 'https://example.invalid/',
  'local:qwen', 'owner/name', 'balanced', '/', 'a1', 'x@example.invalid', '09:00-17:00', 'v1',
];

function check(schema, value) {
  return schema.safeParse(value).success;
}

function defOf(schema) {
  return schema?._zod?.def;
}

function lengthBounds(def) {
  let min = 0;
  for (const c of def.checks ?? []) {
    const d = c._zod?.def ?? {};
    if (d.check === 'min_length' && typeof d.minimum === 'number') min = Math.max(min, d.minimum);
    if (d.check === 'length_equals' && typeof d.length === 'number') min = d.length;
  }
  return min;
}

function numberGuesses(def) {
  const guesses = [0, 1];
  for (const c of def.checks ?? []) {
    const d = c._zod?.def ?? {};
    if (typeof d.value === 'number') guesses.push(d.value, d.value + 1, d.value + 0.5);
    if (typeof d.minimum === 'number') guesses.push(d.minimum, d.minimum + 1);
  }
  return guesses;
}

export function minimalValue(schema, path = '$', depth = 0) {
  if (depth > 24) throw new Error(`${path}: nesting too deep for a minimal value`);
  const def = defOf(schema);
  if (!def) throw new Error(`${path}: not a schema`);
  const next = (inner, at = path) => minimalValue(inner, at, depth + 1);
  switch (def.type) {
    case 'optional':
      return undefined;
    case 'nullable':
      return null;
    case 'default':
    case 'prefault': {
      const value = typeof def.defaultValue === 'function' ? def.defaultValue() : def.defaultValue;
      return value === undefined ? next(def.innerType) : structuredClone(value);
    }
    case 'catch':
    case 'readonly':
    case 'nonoptional':
      return next(def.innerType);
    case 'pipe':
      return next(def.in);
    case 'lazy':
      return next(def.getter());
    case 'literal':
      return def.values[0];
    case 'enum':
      return Object.values(def.entries)[0];
    case 'boolean':
      return check(schema, false) ? false : true;
    case 'null':
      return null;
    case 'any':
    case 'unknown':
      return null;
    case 'string': {
      const min = lengthBounds(def);
      const guesses = [...STRING_GUESSES, 'a'.repeat(Math.max(1, min)), 'A'.repeat(Math.max(1, min))];
      if (min === 0) guesses.unshift('');
      const found = guesses.find((g) => check(schema, g));
      if (found === undefined) throw new Error(`${path}: no guess fits this text`);
      return found;
    }
    case 'number':
    case 'int': {
      const found = numberGuesses(def).find((g) => check(schema, g));
      if (found === undefined) throw new Error(`${path}: no guess fits this number`);
      return found;
    }
    case 'array': {
      const count = lengthBounds(def);
      return Array.from({ length: count }, (_, i) => next(def.element, `${path}[${i}]`));
    }
    case 'tuple':
      return def.items.map((item, i) => next(item, `${path}[${i}]`));
    case 'record':
    case 'map':
      return {};
    case 'object': {
      const out = {};
      for (const [key, member] of Object.entries(def.shape)) {
        const value = next(member, `${path}.${key}`);
        if (value !== undefined) out[key] = value;
      }
      return out;
    }
    case 'intersection':
      return { ...next(def.left), ...next(def.right) };
    case 'union': {
      const errors = [];
      for (const option of def.options) {
        try {
          const value = next(option);
          if (check(schema, value)) return value;
        } catch (error) {
          errors.push(error.message);
        }
      }
      throw new Error(`${path}: no option of the union fits (${errors.join('; ')})`);
    }
    default:
      throw new Error(`${path}: cannot make a value of type ${def.type}`);
  }
}

// A minimal value that the schema accepts as a whole (refinements included).
export function minimalReply(schema) {
  const value = minimalValue(schema);
  const parsed = schema.safeParse(value);
  if (!parsed.success) throw new Error(`minimal value refused: ${parsed.error.issues[0]?.message ?? 'invalid'}`);
  return value;
}
