import { useEffect, useState } from 'react';
import type { StringTable } from '../i18n';

const refreshMs = 250;

// Seconds until the next reconnection, read from the clock the store's retry time is on.
export function RetryCountdown({ retryAt, now, t }: { retryAt: number; now: () => number; t: StringTable }) {
  const [, setRefreshed] = useState(0);
  const left = Math.max(0, Math.ceil((retryAt - now()) / 1000));
  useEffect(() => {
    if (left <= 0) return;
    const timer = setInterval(() => setRefreshed(now()), refreshMs);
    return () => clearInterval(timer);
  }, [retryAt, left > 0]); // eslint-disable-line react-hooks/exhaustive-deps
  return <span className="digits">{left > 0 ? t.download.delay(left) : t.download.reconnecting}</span>;
}
