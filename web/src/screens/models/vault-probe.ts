// Probing with a typed key puts it under a throwaway vault name and removes
// it afterwards either way, so a failed probe leaves no key behind and never
// overwrites a key stored under a real name.
import type { VantrelStore } from '../../store/store';

export function probe_vault_name(random: () => number = Math.random): string {
  return `probe-${Math.floor(random() * 2 ** 48).toString(36)}`;
}


export async function probe_with_key(store: VantrelStore, url: string, key: string, random?: () => number) {
  if (key === '') return store.api.probeEndpoint(url);
  const vault = probe_vault_name(random);
  await store.api.setSecret(vault, key);
  try {
    return await store.api.probeEndpoint(url, { vault });
  } finally {
    await store.api.deleteSecret(vault).catch(() => {});
  }
}
