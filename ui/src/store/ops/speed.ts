// The speed is measured over the last five seconds of progress, not the whole history, so it
// follows the transfer as it changes and the window stays small.

export interface SpeedSample {
  time: number;
  bytes: number;
}

const windowMs = 5000;

export function addSample(samples: SpeedSample[], time: number, bytes: number): SpeedSample[] {
  const last = samples[samples.length - 1];
  const kept = last && bytes < last.bytes ? [] : [...samples];
  kept.push({ time, bytes });
  while (kept.length > 2 && time - kept[0].time > windowMs) kept.shift();
  return kept;
}

export function speedOf(samples: SpeedSample[]): number {
  const oldest = samples[0];
  const newest = samples[samples.length - 1];
  if (!oldest || !newest) return 0;
  const elapsed = newest.time - oldest.time;
  return elapsed > 0 ? Math.max(0, ((newest.bytes - oldest.bytes) * 1000) / elapsed) : 0;
}
