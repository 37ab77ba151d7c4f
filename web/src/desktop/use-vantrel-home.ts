import { useEffect, useState } from 'react';

import { shell_info } from './shell';
import { shell_supervisor_status } from './supervisor';

/** Vantrel's own folder as the shell reports it; null in a plain browser or until it answers. */
export function useVantrelHome(): string | null {
  const [home, setHome] = useState<string | null>(null);
  useEffect(() => {
    if (!shell_info()) return;
    let live = true;
    shell_supervisor_status().then(
      (s) => {
        if (live && s.home) setHome(s.home);
      },
      () => {},
    );
    return () => {
      live = false;
    };
  }, []);
  return home;
}
