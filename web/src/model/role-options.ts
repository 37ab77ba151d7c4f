// Which models a role may pick, and how each choice reads in a picker.

export type OptionKind = 'local' | 'hosted' | 'claude' | 'claude-code' | 'hermes' | 'pi' | 'codex';

export interface RoleOptionLike {
  ref: string;
  label: string;
  kind: OptionKind;
  tier: 'T0' | 'T1' | 'T2' | 'T3' | null;
  claudeTier?: string | null;
  tools?: number | null;
  tokensPerSecond?: number | null;
  speed?: string;
  contextTokens?: number | null;
  billing: 'free' | 'api' | 'subscription';
  outputUsdPerMtok?: number | null;
  healthy?: boolean | null;
  listed?: boolean;
  loaded?: boolean | null;
  singleModelServer?: boolean;
  fit?: string | null;
  bestRoles?: readonly string[];
}

const LOCAL_ONLY_ROLES = new Set(['subagent', 'classifier', 'helper']);
const HARNESS_KINDS = new Set<OptionKind>(['claude-code', 'hermes', 'pi']);

/** The option kinds a role may use at all. */
export function role_may_pick(role: string, kind: OptionKind): boolean {
  if (LOCAL_ONLY_ROLES.has(role)) return kind === 'local' || kind === 'hosted';
  if (role === 'coder') return true;
  return kind !== 'hermes' && kind !== 'pi';
}

const is_cloud = (o: RoleOptionLike) => o.kind === 'claude' || o.kind === 'codex';
const TIER_RANK: Record<string, number> = { T3: 0, T2: 1, T1: 2, T0: 3 };

export interface PickerEntry {
  ref: string;
  text: string;
  option: RoleOptionLike | null;
}

/**
 * A picker's list for a role: its current models, and what is healthy and
 * listed (harness kinds only once a harness other than "auto" is chosen);
 * local before cloud, stronger tiers first, then the table's order.
 */
export function picker_options(
  role: string,
  options: readonly RoleOptionLike[],
  current: readonly string[] = [],
  coderHarness: string = 'auto',
): PickerEntry[] {
  const mine = new Set(current);
  const kept = options
    .map((o, index) => ({ o, index }))
    .filter(({ o }) => role_may_pick(role, o.kind))
    .filter(
      ({ o }) =>
        mine.has(o.ref) ||
        (o.healthy !== false && o.listed !== false && (!HARNESS_KINDS.has(o.kind) || coderHarness !== 'auto')),
    );
  kept.sort(
    (a, b) =>
      Number(is_cloud(a.o)) - Number(is_cloud(b.o)) ||
      (TIER_RANK[a.o.tier ?? ''] ?? 4) - (TIER_RANK[b.o.tier ?? ''] ?? 4) ||
      a.index - b.index,
  );
  const out: PickerEntry[] = kept.map(({ o }) => ({ ref: o.ref, text: option_text(o), option: o }));
  for (const ref of current) {
    if (!options.some((o) => o.ref === ref)) out.push({ ref, text: `${ref} (not listed by its endpoint)`, option: null });
  }
  return out;
}

const TIER_PHRASES: Record<string, string> = {
  T0: 'fast, simple tasks',
  T1: 'everyday tasks',
  T2: 'good at coding',
  T3: 'strong at coding and review',
};

function standing(o: RoleOptionLike): string {
  if (o.claudeTier) return o.claudeTier;
  if (o.healthy === false) return 'not answering';
  if (o.listed === false) return 'no longer on its server';
  if (is_cloud(o)) return o.billing === 'api' ? 'cloud, paid per use' : 'cloud';
  return o.tier ? TIER_PHRASES[o.tier]! : 'not tested yet';
}

function cost(o: RoleOptionLike): string {
  if (o.billing === 'free') return 'free';
  if (o.billing === 'subscription') return o.kind === 'codex' ? 'ChatGPT plan' : 'Claude plan';
  return o.outputUsdPerMtok === null || o.outputUsdPerMtok === undefined ? 'priced' : `$${o.outputUsdPerMtok}/M out`;
}

/** "{label} — {summary · …}" */
export function option_text(o: RoleOptionLike): string {
  const parts = [standing(o)];
  if (o.tools !== null && o.tools !== undefined) parts.push(`tools ${Math.round(o.tools * 100)}%`);
  if (o.tokensPerSecond) parts.push(`${Math.round(o.tokensPerSecond)} tok/s`);
  else if (o.speed && o.speed !== 'unknown') parts.push(o.speed);
  if (o.contextTokens) parts.push(`${Math.round(o.contextTokens / 1000)}K context`);
  parts.push(cost(o));
  if (o.loaded) parts.push('loaded');
  if (o.singleModelServer) parts.push('one model at a time');
  if (o.fit === 'tight') parts.push('tight fit');
  if (o.fit === 'wont_fit') parts.push("won't fit");
  if (o.kind === 'claude' && o.healthy === false) parts.push('window closed');
  if (o.bestRoles && o.bestRoles.length > 0) parts.push(`good at ${o.bestRoles.slice(0, 3).join(', ')}`);
  return `${o.label} — ${parts.join(' · ')}`;
}

/** The tier as a word: Claude's tier, "frontier" for Codex, an expected tier, the tier, or "untested". */
export function tier_text(o: RoleOptionLike & { tierBasis?: string | null }): string {
  if (o.claudeTier) return o.claudeTier;
  if (o.kind === 'codex') return 'frontier';
  if (o.tier && o.tierBasis === 'catalogue') return `${o.tier} (expected)`;
  return o.tier ?? 'untested';
}
