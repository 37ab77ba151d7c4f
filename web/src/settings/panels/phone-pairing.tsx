import { useEffect, useRef, useState } from 'react';

import type { Device, Pairing, Relay } from '../../api/records/devices';
import { clock_time } from '../../model/format';
import { Button, Spinner } from '../../ui';
import { QrImage } from '../../ui/qr/qr-image';
import { PanelError, useBusy } from './panel-frame';
import './reach-panels.css';
import type { ApiMethods } from '../../store/client';

export const PAIRED_POLL_MS = 2_000;


export interface PhonePairingProps {
  /** The phone path; null or "off" when there is none yet. */
  relay: Relay | null;
  known: readonly Device[] | null;
  reloadDevices: () => Promise<{ devices: Device[] } | null>;
  api: ApiMethods;
  /** A phone that was not paired before the code showed up. */
  onPaired?: (device: Device) => void;
}

/** "Pair a phone": a one-time code as a QR image, read back until the new phone shows up among the paired ones. */
export function PhonePairing({ relay, known, reloadDevices, api, onPaired }: PhonePairingProps) {
  const [pairing, setPairing] = useState<Pairing | null>(null);
  const [paired, setPaired] = useState<Device | null>(null);
  const busy = useBusy();
  const before = useRef<Set<string>>(new Set());
  const knownRef = useRef(known);
  knownRef.current = known;
  const onPairedRef = useRef(onPaired);
  onPairedRef.current = onPaired;

  // While a code is live, the device list is read until a phone that was not there before shows up.
  useEffect(() => {
    if (!pairing || paired) return;
    const ends = Date.parse(pairing.expiresAt);
    const timer = setInterval(() => {
      if (Date.now() >= ends) {
        setPairing(null);
        return;
      }
      void reloadDevices().then((r) => {
        const fresh = r?.devices.find((d) => !d.revokedAt && !before.current.has(d.id));
        if (fresh) {
          setPaired(fresh);
          onPairedRef.current?.(fresh);
        }
      });
    }, PAIRED_POLL_MS);
    return () => clearInterval(timer);
  }, [pairing, paired, reloadDevices]);

  if (!relay || relay.mode === 'off') {
    return (
      <section className="settings-stack" aria-label="Pair a phone">
        <h4 className="settings-panel__heading">Pair a phone</h4>
        <p>Phone pairing is coming soon</p>
        <p className="settings-panel__muted">The phone app pairs with a QR code once the relay is available. Skip this step for now.</p>
      </section>
    );
  }
  const make = () =>
    void busy.run('pair', async () => {
      // The phones paired so far must be known first, or one of them would pass for the new one.
      const base = knownRef.current ?? (await reloadDevices())?.devices ?? [];
      before.current = new Set(base.map((d) => d.id));
      setPaired(null);
      setPairing(await api.createPairing());
    });
  return (
    <section className="settings-stack" aria-label="Pair a phone">
      <h4 className="settings-panel__heading">Pair a phone</h4>
      <p className="settings-panel__muted">
        Install the Vantrel app on your phone, open it and scan this code. The code works once and for ten minutes; approvals from the phone are signed by a key that never
        leaves it.
      </p>
      {pairing && (
        <div className="reach-panel__qr">
          <QrImage value={pairing.uri} label="Pairing QR code for the Vantrel phone app" />
          <div className="settings-stack">
            <p className="settings-panel__link-text">{pairing.uri}</p>
            <p>Expires at {clock_time(pairing.expiresAt)}</p>
            {paired ? (
              <p role="status">
                <strong>Paired</strong> with {paired.name}
              </p>
            ) : (
              <p className="settings-panel__muted">
                <Spinner label="Waiting for the phone" /> Waiting for the phone to scan it
              </p>
            )}
          </div>
        </div>
      )}
      <span className="settings-panel__row">
        <Button size="sm" variant={pairing ? 'secondary' : 'primary'} disabled={busy.busy !== null} onClick={make}>
          {busy.busy === 'pair' ? 'Making a code…' : pairing ? 'New code' : 'Show the pairing code'}
        </Button>
      </span>
      <PanelError error={busy.error} />
    </section>
  );
}
