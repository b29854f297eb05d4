import type { ReactNode } from 'react';

export type Tone = 'brand' | 'success' | 'violet' | 'warning' | 'danger' | 'subtle';

interface ScreenHeadingProps {
  icon: ReactNode;
  title: string;
  description: ReactNode;
  tone?: Tone;
}

export function ScreenHeading({ icon, title, description, tone = 'brand' }: ScreenHeadingProps) {
  return (
    <div className="screen-heading">
      <span className="screen-emblem" data-tone={tone}>
        {icon}
      </span>
      <div>
        <h1 data-screen-title tabIndex={-1}>
          {title}
        </h1>
        <p>{description}</p>
      </div>
    </div>
  );
}
