import type { FileDropNotice, Unsubscribe } from '../types';
import { droppedFolder } from './constants';

// A browser gives no real paths, so dropped files get a plausible Windows folder.
export function listenForPageDrops(handler: (notice: FileDropNotice) => void): Unsubscribe {
  const over = (event: DragEvent) => {
    event.preventDefault();
    handler({ type: 'over' });
  };
  const leave = (event: DragEvent) => {
    if (event.relatedTarget === null) handler({ type: 'leave' });
  };
  const drop = (event: DragEvent) => {
    event.preventDefault();
    const names = Array.from(event.dataTransfer?.files ?? [], (file) => droppedFolder + file.name);
    handler({ type: 'drop', paths: names });
  };
  window.addEventListener('dragover', over);
  window.addEventListener('dragleave', leave);
  window.addEventListener('drop', drop);
  return () => {
    window.removeEventListener('dragover', over);
    window.removeEventListener('dragleave', leave);
    window.removeEventListener('drop', drop);
  };
}
