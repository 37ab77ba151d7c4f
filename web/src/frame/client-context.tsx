import { createContext, useContext, type ReactNode } from 'react';

import type { ApiClient } from '../api';

// Screens that call the API themselves (beyond the store's actions) get the client here;
// the guest screens have a provider of their own.
const ClientContext = createContext<ApiClient | null>(null);
const GuestClientContext = createContext<ApiClient | null>(null);

export function ApiClientProvider({ client, children }: { client: ApiClient; children?: ReactNode }) {
  return <ClientContext.Provider value={client}>{children}</ClientContext.Provider>;
}

export function GuestClientProvider({ client, children }: { client: ApiClient; children?: ReactNode }) {
  return <GuestClientContext.Provider value={client}>{children}</GuestClientContext.Provider>;
}

export function useApiClient(): ApiClient {
  const client = useContext(ClientContext);
  if (!client) throw new Error('useApiClient must be used inside <ApiClientProvider>');
  return client;
}

export function useGuestClient(): ApiClient {
  const client = useContext(GuestClientContext);
  if (!client) throw new Error('useGuestClient must be used inside <GuestClientProvider>');
  return client;
}
