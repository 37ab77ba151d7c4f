import type { Mailbox } from '../api/records/automations';
import type { Tone } from '../ui/badges';

const PROVIDER = { google: 'Google', microsoft: 'Microsoft' } as const;
export const provider_name = (p: 'google' | 'microsoft') => PROVIDER[p];

export interface OAuthStatus {
  label: string;
  tone: Tone;
  detail: string;
  maySignIn: boolean;
}

export function oauth_status(o: NonNullable<Mailbox['oauth']>): OAuthStatus {
  const provider = PROVIDER[o.provider];
  if (!o.signedIn) {
    return {
      label: 'Not signed in',
      tone: 'warning',
      detail: o.lastError ?? `Sign in with ${provider} so Vantrel can read and send its mail.`,
      maySignIn: true,
    };
  }
  const who = o.account ? `Signed in as ${o.account}` : `Signed in with ${provider}`;
  if (o.lastError || !o.refreshable) {
    return { label: 'Sign in again', tone: 'danger', detail: o.lastError ?? `${who}, but the sign-in no longer works.`, maySignIn: true };
  }
  return { label: who, tone: 'success', detail: 'Vantrel renews access by itself; nothing to do.', maySignIn: false };
}
