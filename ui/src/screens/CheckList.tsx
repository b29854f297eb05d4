import { Badge, Spinner, type BadgeProps } from '@fluentui/react-components';
import { CheckmarkCircle20Regular, ErrorCircle20Regular, Info20Regular, Warning20Regular } from '@fluentui/react-icons';
import type { ReactNode } from 'react';
import type { StringTable } from '../i18n';
import type { Tone } from '../components/ScreenHeading';

export type RowStatus = 'ok' | 'warn' | 'fail' | 'checking' | 'pending';

export interface CheckItem {
  id: string;
  title: string;
  detail: string;
  status: RowStatus;
}

export const checkStatusStyles: Record<RowStatus, { icon: () => ReactNode; tone: Tone; badge: BadgeProps['color'] }> = {
  ok: { icon: () => <CheckmarkCircle20Regular />, tone: 'success', badge: 'success' },
  warn: { icon: () => <Warning20Regular />, tone: 'warning', badge: 'warning' },
  fail: { icon: () => <ErrorCircle20Regular />, tone: 'danger', badge: 'danger' },
  checking: { icon: () => <Spinner size="extra-tiny" />, tone: 'brand', badge: 'brand' },
  pending: { icon: () => <Info20Regular />, tone: 'subtle', badge: 'informative' },
};

export function CheckList({ items, t }: { items: CheckItem[]; t: StringTable }) {
  return (
    <ul className="surface check-list">
      {items.map((item) => {
        const look = checkStatusStyles[item.status];
        return (
          <li key={item.id} className="check-row" data-status={item.status}>
            <span className="item-icon" data-tone={look.tone}>
              {look.icon()}
            </span>
            <div className="check-copy">
              <strong>{item.title}</strong>
              <p>{item.detail}</p>
            </div>
            <Badge appearance="tint" color={look.badge}>
              {t.checkStatus[item.status]}
            </Badge>
          </li>
        );
      })}
    </ul>
  );
}
