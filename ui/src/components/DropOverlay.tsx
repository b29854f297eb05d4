import { Box24Regular } from '@fluentui/react-icons';
import type { StringTable } from '../i18n';

export function DropOverlay({ t }: { t: StringTable }) {
  return (
    <div className="drop-overlay" role="status">
      <div className="drop-overlay-card">
        <span className="screen-emblem" data-tone="brand">
          <Box24Regular />
        </span>
        <strong>{t.drop.title}</strong>
        <span>{t.drop.subtitle}</span>
      </div>
    </div>
  );
}
