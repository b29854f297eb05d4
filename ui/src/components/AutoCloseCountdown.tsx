import { useEffect, useState } from 'react';
import type { InstallerStore } from '../store/InstallerStore';

const startSeconds = 10;

// Counts down to closing the window; the first press of a pointer or key anywhere stops it
// for good, caught before any element gets to handle it.
export function AutoCloseCountdown({ store }: { store: InstallerStore }) {
  const [seconds, setSeconds] = useState(startSeconds);
  const stopped = seconds < 0;
  useEffect(() => {
    if (stopped) return;
    const stop = () => setSeconds(-1);
    const tick = setInterval(() => setSeconds((left) => (left < 0 ? left : Math.max(0, left - 1))), 1000);
    document.addEventListener('pointerdown', stop, true);
    document.addEventListener('keydown', stop, true);
    return () => {
      clearInterval(tick);
      document.removeEventListener('pointerdown', stop, true);
      document.removeEventListener('keydown', stop, true);
    };
  }, [stopped]);
  useEffect(() => {
    if (seconds === 0) void store.exit();
  }, [seconds, store]);
  if (seconds <= 0) return null;
  return <span className="auto-close digits">{store.strings.footer.autoClose(seconds)}</span>;
}
