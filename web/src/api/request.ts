export type PathParams = Readonly<Record<string, string | number | null | undefined>>;
export type QueryValues = Readonly<Record<string, unknown>>;

/** Fills each ":name" of an operation's path; a missing value stops the call before it is sent. */
export function build_path(path: string, params: PathParams = {}): string {
  return path.replace(/:([A-Za-z_][A-Za-z0-9_]*)/g, (_segment, name: string) => {
    const value = params[name];
    if (value === undefined || value === null) {
      throw new Error(`Missing path parameter "${name}"`);
    }
    return encodeURIComponent(String(value));
  });
}

/** Form-encodes the present entries in their own order; "" when none remain. */
export function build_query(query: QueryValues = {}): string {
  const pairs = new URLSearchParams();
  for (const [key, value] of Object.entries(query)) {
    if (value === undefined) continue;
    pairs.append(key, String(value));
  }
  const text = pairs.toString();
  return text === '' ? '' : `?${text}`;
}
