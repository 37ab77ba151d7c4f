// The smallest value a zod schema accepts, for replies that have no fixture of
// their own. Walks the schema's definition and checks each guess with the
// schema itself; a schema it cannot satisfy throws, so the gap is loud.
const AT = '2026-01-01T00:00:00Z';
const STRING_GUESSES = [
  'x', 'stand-in', AT, '2026-01-01', 'a'.repeat(40), 'a'.repeat(64), 'https://example.invalid/',
  'local:qwen', 'owner/name', 'balanced', '/', 'a1', 'x@example.invalid', '09:00-17:00', 'v1',
  'usd', 'owner', 'local', 'web', '0 9 * * 1', '00000000-0000-4000-8000-000000000000', 'T1', 'a-b', '1234',
  '4242424242424242', 'UTC', '09:00', 'abcdef0123456789',
];
// Guesses for the text formats zod knows by name.
const FORMAT_GUESSES = {
  email: 'x@example.invalid', url: 'https://example.invalid/', datetime: AT, date: '2026-01-01', time: '00:00:00',
  uuid: '00000000-0000-4000-8000-000000000000', guid: '00000000-0000-4000-8000-000000000000', ipv4: '127.0.0.1',
  ipv6: '::1', base64: 'eA==', base64url: 'eA', hex: '00', duration: 'P1D', e164: '+15555550100',
  nanoid: 'V1StGXR8_Z5jdHi6B-myT', cuid: 'cjld2cjxh0000qzrmn831i7rn', cuid2: 'tz4a98xxat96iws9zmbrgj3a',
  ulid: '01ARZ3NDEKTSV4RRFFQ69G5FAV', emoji: '\u{1F600}', jwt: 'e30.e30.', lowercase: 'x', uppercase: 'X',
};

function check(schema, value) {
  return schema.safeParse(value).success;
}

function defOf(schema) {
  return schema?._zod?.def;
}

function stringGuesses(def) {
  const out = [];
  if (def.format && FORMAT_GUESSES[def.format]) out.push(FORMAT_GUESSES[def.format]);
  for (const c of def.checks ?? []) {
    const d = c._zod?.def ?? {};
    if (d.format && FORMAT_GUESSES[d.format]) out.push(FORMAT_GUESSES[d.format]);
    if (d.check === 'string_format' && d.format === 'starts_with') out.push(d.prefix);
    if (d.check === 'string_format' && d.format === 'ends_with') out.push(`x${d.suffix}`);
    if (d.check === 'string_format' && d.format === 'includes') out.push(d.includes);
  }
  return out;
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
    if (typeof d.maximum === 'number') guesses.push(d.maximum);
  }
  return guesses;
}

function enumValues(schema) {
  const def = defOf(schema);
  if (!def) return null;
  if (def.type === 'enum') return Object.values(def.entries);
  if (def.type === 'literal') return [...def.values];
  if (def.type === 'union') {
    const all = def.options.map(enumValues);
    return all.every(Boolean) ? all.flat() : null;
  }
  return null;
}

function unwrapOptional(schema) {
  const def = defOf(schema);
  return def?.type === 'optional' ? def.innerType : null;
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
      const guesses = [...stringGuesses(def), ...STRING_GUESSES, 'a'.repeat(Math.max(1, min)),
        'A'.repeat(Math.max(1, min)), '1'.repeat(Math.max(1, min))];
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
    case 'record': {
      if (check(schema, {})) return {};
      // A record keyed by an enumeration needs every key.
      const keys = enumValues(def.keyType);
      if (!keys) throw new Error(`${path}: no empty record fits`);
      return Object.fromEntries(keys.map((key) => [key, next(def.valueType, `${path}.${key}`)]));
    }
    case 'map':
      return {};
    case 'undefined':
    case 'void':
      return undefined;
    case 'template_literal': {
      const text = def.parts.map((part) => (typeof part === 'object' && part?._zod ? String(next(part)) : String(part))).join('');
      if (!check(schema, text)) throw new Error(`${path}: no guess fits this template`);
      return text;
    }
    case 'object': {
      const out = {};
      for (const [key, member] of Object.entries(def.shape)) {
        const value = next(member, `${path}.${key}`);
        if (value !== undefined) out[key] = value;
      }
      if (check(schema, out)) return out;
      // A rule over the whole record: try filling in the optional members too.
      const full = { ...out };
      for (const [key, member] of Object.entries(def.shape)) {
        if (full[key] !== undefined) continue;
        try {
          const inner = unwrapOptional(member);
          if (inner) full[key] = next(inner, `${path}.${key}`);
        } catch {
          // leave it out
        }
      }
      return check(schema, full) ? full : out;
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

const isPlain = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);

function discriminatorOf(option, key) {
  const member = defOf(option)?.shape?.[key];
  return member ? enumValues(member) : null;
}

// The given value, completed so that the schema accepts it: members it has
// are kept where they fit, missing or unfitting ones take the smallest value
// their schema accepts. The world keeps its records as the members that
// matter; the rest follows the page's schema, whatever it grows to.
// Told of every given value that had to be replaced, for finding where the
// world's records and the page's schemas part ways (tools only).
let onMiss = null;
export function watchMisses(listener) {
  onMiss = listener;
}

export function fitValue(schema, given, path = '$', depth = 0) {
  if (given === undefined) return minimalValue(schema, path);
  if (check(schema, given)) return given;
  if (depth > 24) return minimalValue(schema, path);
  const def = defOf(schema);
  const replaced = () => {
    onMiss?.(path, given);
    return minimalValue(schema, path);
  };
  const next = (inner, value, at = path) => fitValue(inner, value, at, depth + 1);
  switch (def.type) {
    case 'optional':
      return next(def.innerType, given);
    case 'nullable':
      return given === null ? null : next(def.innerType, given);
    case 'default':
    case 'prefault':
    case 'catch':
    case 'readonly':
    case 'nonoptional':
      return next(def.innerType, given);
    case 'pipe':
      return next(def.in, given);
    case 'lazy':
      return next(def.getter(), given);
    case 'object': {
      if (!isPlain(given)) return replaced();
      const out = {};
      for (const [key, member] of Object.entries(def.shape)) {
        const value = next(member, given[key], `${path}.${key}`);
        if (value !== undefined) out[key] = value;
      }
      // Members the schema does not name stay only where it lets them.
      const catchall = defOf(def.catchall)?.type;
      if (catchall && catchall !== 'never') {
        for (const [key, value] of Object.entries(given)) if (!(key in def.shape)) out[key] = value;
      } else if (onMiss) {
        for (const key of Object.keys(given)) if (!(key in def.shape)) onMiss(`${path}.${key}`, '(not in the schema)');
      }
      return check(schema, out) ? out : minimalValue(schema, path);
    }
    case 'array': {
      if (!Array.isArray(given)) return replaced();
      let items = given.map((item, i) => next(def.element, item, `${path}[${i}]`));
      let max = Infinity;
      for (const c of def.checks ?? []) {
        const d = c._zod?.def ?? {};
        if (d.check === 'max_length') max = Math.min(max, d.maximum);
        if (d.check === 'length_equals') max = Math.min(max, d.length);
      }
      items = items.slice(0, max);
      const min = lengthBounds(def);
      while (items.length < min) items.push(minimalValue(def.element, `${path}[${items.length}]`));
      return items;
    }
    case 'record': {
      if (!isPlain(given)) return replaced();
      const out = {};
      for (const [key, value] of Object.entries(given)) {
        if (check(def.keyType, key)) out[key] = next(def.valueType, value, `${path}.${key}`);
      }
      for (const key of check(schema, out) ? [] : enumValues(def.keyType) ?? []) {
        if (!(key in out)) out[key] = minimalValue(def.valueType, `${path}.${key}`);
      }
      return out;
    }
    case 'union': {
      const options = def.options;
      if (def.discriminator && isPlain(given)) {
        const want = given[def.discriminator];
        const option = options.find((o) => discriminatorOf(o, def.discriminator)?.includes(want));
        if (option) return next(option, given);
      }
      for (const option of options) {
        try {
          const value = next(option, given);
          if (check(option, value)) return value;
        } catch {
          // the next option
        }
      }
      return replaced();
    }
    case 'intersection':
      return { ...next(def.left, given), ...next(def.right, given) };
    case 'tuple':
      if (!Array.isArray(given)) return replaced();
      return def.items.map((item, i) => next(item, given[i], `${path}[${i}]`));
    default:
      return replaced();
  }
}

// fitValue that the schema must accept as a whole; a miss is loud.
export function fit(schema, given) {
  const value = fitValue(schema, given);
  const parsed = schema.safeParse(value);
  if (!parsed.success) {
    const issue = parsed.error.issues[0];
    throw new Error(`no value fits: ${issue?.path?.join('.') ?? ''} ${issue?.message ?? 'invalid'}`);
  }
  return value;
}
