import { frameOrTimeout } from '../styledCheck';

// Runs at the next animation frame, or soon after where frames never come: a hidden web view
// paints nothing, and a window that waits for its first frame would never be shown.
export function nextFrame(run: () => void): void {
  void frameOrTimeout().then(run);
}
