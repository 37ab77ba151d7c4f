export const FOREIGN_SIGN_IN = 'That address belongs to another sign-in; start again.';

/**
 * Why a pasted address may not finish a sign-in, or null when it may. When the sign-in started
 * from an address carrying a `state`, only an address with the same `state` is sent: anything else
 * could complete somebody else's sign-in with this one's code. The address is never logged.
 */
export function finish_address_problem(pasted: string, signInUrl: string | null | undefined): string | null {
  const expected = state_of(signInUrl);
  if (expected === null) return null;
  return state_of(pasted.trim()) === expected ? null : FOREIGN_SIGN_IN;
}

function state_of(address: string | null | undefined): string | null {
  if (!address) return null;
  try {
    const url = new URL(address);
    const fromQuery = url.searchParams.get('state');
    if (fromQuery) return fromQuery;
    // Some providers answer in the fragment.
    const fromHash = new URLSearchParams(url.hash.replace(/^#/, '')).get('state');
    return fromHash || null;
  } catch {
    return null;
  }
}
